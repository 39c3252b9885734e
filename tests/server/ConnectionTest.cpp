// One connection's life on the game server: the version check, the ping, what is refused
// before the check, bad frames that close that connection and only that one, and how a
// session cuts what it reads and queues what it writes.
#include "tests/server/ServerFixture.h"

#include "server/ServerFrame.h"
#include "server/Session.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

namespace sw::test {
namespace {

class ConnectionTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.MinVersion = "1.2";
        clientVersion = "1.2";
        StartServer();
    }

    bool CheckVersion(TestPeer& peer, const std::string& version) {
        gatemsg::RequestCheckVersion check;
        check.set_version(version);
        peer.Send(protocol::CheckVersion, check);
        const auto reply = peer.ReceiveCmd(protocol::CheckVersion);
        EXPECT_TRUE(reply) << version;
        return reply && reply->As<gatemsg::CheckViersionRes>().ischeck();
    }
};

TEST_F(ConnectionTest, VersionCheckAgainstTheConfiguredMinimum) {
    const struct {
        const char* Version;
        bool Accepted;
    } cases[] = {{"1.2", true},  {"1.10", true}, {"2.0", true},    {"1.1", false},
                 {"1.0", false}, {"", false},    {"latest", false}};
    for (const auto& c : cases) {
        TestPeer peer(Server().TcpPort());
        EXPECT_EQ(CheckVersion(peer, c.Version), c.Accepted) << c.Version;
    }
}

TEST_F(ConnectionTest, PingIsEchoedAndAccountCommandsWaitForTheVersionCheck) {
    TestPeer peer(Server().TcpPort());
    protocol::PingPong ping;
    ping.set_time(734);
    peer.Send(protocol::Ping, ping);
    const auto echo = peer.ReceiveCmd(protocol::Ping);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->As<protocol::PingPong>().time(), 734);

    // Before the check, and after a refused one, registration and the lobby are ignored.
    gatemsg::RequestRegister request;
    request.set_rolename("early");
    peer.Send(protocol::ReqRegister, request);
    peer.SendEmpty(protocol::ReqRoomInfos);
    EXPECT_TRUE(peer.Barrier().empty());
    EXPECT_FALSE(CheckVersion(peer, "1.0"));
    peer.Send(protocol::ReqRegister, request);
    EXPECT_TRUE(peer.Barrier().empty());

    EXPECT_TRUE(CheckVersion(peer, "1.2"));
    peer.Send(protocol::ReqRegister, request);
    const auto before = peer.Barrier();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].Cmd, protocol::ReqRegister);
    // Lobby commands still need a login.
    peer.SendEmpty(protocol::ReqRoomInfos);
    EXPECT_TRUE(peer.Barrier().empty());
}

TEST_F(ConnectionTest, BadFramesCloseOnlyTheirOwnConnection) {
    auto bystander = Connect();
    const std::vector<std::vector<std::uint8_t>> badLengths = {
        {0x05, 0x08, 0, 0},        // 2053: a body of 2049 bytes, beyond the 2048-byte limit
        {0xFF, 0xFF, 0xFF, 0x7F},  // the largest int32
        {0xFF, 0xFF, 0xFF, 0xFF},  // -1
        {5, 0, 0, 0},              // shorter than its own header and command
        {0, 0, 0, 0},
    };
    for (const auto& length : badLengths) {
        TestPeer peer(Server().TcpPort());
        peer.SendRaw(length);
        EXPECT_TRUE(peer.WaitClosed()) << int(length[0]) << " " << int(length[1]);
    }
    // A frame at the limit is taken: a 2046-byte payload of an unknown command is ignored.
    TestPeer largest(Server().TcpPort());
    largest.SendRaw(ServerFrame::BuildClientFrame(99, std::vector<std::uint8_t>(2046, 1)));
    EXPECT_TRUE(largest.Barrier().empty());

    EXPECT_TRUE(bystander->Barrier().empty());
}

TEST_F(ConnectionTest, MalformedPayloadsAndUnknownCommandsAreDroppedAndTheConnectionGoesOn) {
    LogCapture log;
    TestPeer peer(Server().TcpPort());
    ASSERT_TRUE(CheckVersion(peer, "1.2"));
    const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    peer.SendRaw(ServerFrame::BuildClientFrame(protocol::ReqLogin, garbage));
    peer.SendRaw(ServerFrame::BuildClientFrame(protocol::CheckVersion, garbage));
    peer.SendRaw(ServerFrame::BuildClientFrame(protocol::Ping, garbage));
    peer.SendRaw(ServerFrame::BuildClientFrame(-7, garbage));
    peer.SendRaw(ServerFrame::BuildClientFrame(protocol::GameCenterLogin, {}));
    EXPECT_TRUE(peer.Barrier().empty());
    EXPECT_TRUE(log.Contains("server: payload of ReqLogin does not parse"));

    // A register reply still comes for a payload that does not parse: it is refused.
    peer.SendRaw(ServerFrame::BuildClientFrame(protocol::ReqRegister, garbage));
    const auto reply = peer.ReceiveCmd(protocol::ReqRegister);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->As<gatemsg::ResponseRegister>().error(), gatemsg::UnkonwErr);
}

TEST_F(ConnectionTest, FramesInPiecesAndSeveralInOneWriteAreCutAlike) {
    TestPeer peer(Server().TcpPort());
    std::vector<std::uint8_t> stream;
    for (std::int64_t time : {11, 22, 33}) {
        protocol::PingPong ping;
        ping.set_time(time);
        const std::string bytes = ping.SerializeAsString();
        const auto frame = ServerFrame::BuildClientFrame(
            protocol::Ping, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // The first frame a byte at a time, the other two in one write.
    const std::size_t firstSize = stream.size() / 3;
    for (std::size_t i = 0; i < firstSize; ++i) {
        peer.SendRaw(std::span(stream).subspan(i, 1));
    }
    peer.SendRaw(std::span(stream).subspan(firstSize));
    for (std::int64_t time : {11, 22, 33}) {
        const auto echo = peer.ReceiveCmd(protocol::Ping);
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->As<protocol::PingPong>().time(), time);
    }
}

TEST(SessionWriteTest, BurstsArriveWholeAndInOrderWhileAWriteIsOnItsWay) {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    asio::ip::tcp::socket client(io);
    client.open(asio::ip::tcp::v4());
    client.set_option(asio::socket_base::receive_buffer_size(4096));
    client.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket served = acceptor.accept();
    // Small buffers, so the first burst cannot leave at once and its write stays on its way.
    served.set_option(asio::socket_base::send_buffer_size(4096));
    auto session = std::make_shared<Session>(
        1, std::move(served), [](Session&, std::int16_t, std::span<const std::uint8_t>) {}, [](Session&) {});

    // Frames of every size up to the largest, some as raw payloads and some as messages, in two
    // bursts: the second is queued while the first is still being written (nobody reads yet,
    // so it fills the socket's buffers), and both are far beyond a buffer kept between writes.
    std::vector<std::pair<std::int16_t, std::string>> expected;
    const auto burst = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            const auto cmd = static_cast<std::int16_t>(100 + i % 50);
            if (i % 4 == 0) {
                protocol::PingPong ping;
                ping.set_time(i);
                ASSERT_TRUE(session->Send(cmd, ping));
                expected.emplace_back(cmd, ping.SerializeAsString());
            } else {
                const std::string payload(static_cast<std::size_t>(i * 37) % (ServerFrame::MaxPayload + 1),
                                          static_cast<char>('a' + i % 26));
                ASSERT_TRUE(session->Send(cmd, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                                         payload.size())));
                expected.emplace_back(cmd, payload);
            }
        }
        const std::vector<std::uint8_t> tooLarge(ServerFrame::MaxPayload + 1);
        EXPECT_FALSE(session->Send(1, tooLarge)) << "refused, and nothing of it is sent";
    };
    burst(0, 400);
    io.poll();
    ASSERT_FALSE(io.stopped()) << "the first write is still on its way";
    burst(400, 400);

    std::vector<std::pair<std::int16_t, std::string>> received;
    std::thread reader([&] {
        std::error_code error;
        while (received.size() < expected.size() && !error) {
            std::array<std::uint8_t, ServerFrame::LengthSize + ServerFrame::CmdSize> header{};
            asio::read(client, asio::buffer(header), error);
            if (error) {
                break;
            }
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i) {
                length |= static_cast<std::uint32_t>(header[static_cast<std::size_t>(i)]) << (8 * i);
            }
            const auto cmd = static_cast<std::int16_t>(header[4] | header[5] << 8);
            std::string payload(length - ServerFrame::CmdSize, '\0');
            asio::read(client, asio::buffer(payload), error);
            received.emplace_back(cmd, payload);
        }
    });
    io.run();  // returns once every write is done
    EXPECT_TRUE(session->IsOpen());
    session->Close("all sent");  // a reader still waiting then sees the end
    reader.join();
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(received[i], expected[i]) << "frame " << i;
    }
}

// The read side of one session on a real loopback socket, driven by hand: the client writes
// chosen pieces, the session's reads take them, and the test sees what reaches the owner.
class SessionReadTest : public ::testing::Test {
protected:
    SessionReadTest() : acceptor(io, {asio::ip::address_v4::loopback(), 0}), client(io) { Reconnect(); }
    ~SessionReadTest() override { session->Close("test over"); }

    // A new connection and its session, with nothing received yet.
    void Reconnect() {
        if (session) session->Close("next connection");
        asio::ip::tcp::socket next(io);
        next.connect(acceptor.local_endpoint());
        client = std::move(next);
        received.clear();
        closed = false;
        session = std::make_shared<Session>(
            nextId++, acceptor.accept(),
            [this](Session& s, std::int16_t cmd, std::span<const std::uint8_t> payload) {
                received.emplace_back(cmd, std::vector<std::uint8_t>(payload.begin(), payload.end()));
                if (onFrame) onFrame(s, cmd);
            },
            [this](Session&) { closed = true; });
        session->Start();
    }

    // Writes `piece` and runs the session until `framesAfter` frames have reached the owner in
    // all (or, when the piece completes none, until one read has taken it).
    void Feed(std::span<const std::uint8_t> piece, std::size_t framesAfter) {
        asio::write(client, asio::buffer(piece.data(), piece.size()));
        io.restart();  // a context that ran out of work (a session parked on a hold) stopped
        if (received.size() >= framesAfter) {
            io.run_one_for(std::chrono::seconds(2));
        }
        while (received.size() < framesAfter && !closed && io.run_one_for(std::chrono::seconds(2)) > 0) {
        }
        io.poll();  // hand-overs put off to the next turn
    }

    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::ip::tcp::socket client;
    std::shared_ptr<Session> session;
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> received;
    std::function<void(Session&, std::int16_t)> onFrame;
    bool closed = false;
};

TEST_F(SessionReadTest, FramesAreCutAlikeHoweverTheBytesArrive) {
    // 400 frames back to back: empty, small, and every 97th the largest.
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint8_t> stream;
    std::vector<std::size_t> frameEnds;
    for (int i = 0; i < 400; ++i) {
        const std::size_t payload =
            i % 97 == 0 ? ServerFrame::MaxPayload : static_cast<std::size_t>(i % 7) * 3;
        std::vector<std::uint8_t> bytes(payload);
        for (std::size_t b = 0; b < payload; ++b) bytes[b] = static_cast<std::uint8_t>(i + b);
        frames.push_back(ServerFrame::BuildClientFrame(static_cast<std::int16_t>(i), bytes));
        stream.insert(stream.end(), frames.back().begin(), frames.back().end());
        frameEnds.push_back(stream.size());
    }
    const auto end = [&](std::size_t frame) { return frameEnds[frame]; };
    const auto wholeUpTo = [&](std::size_t offset) {
        return static_cast<std::size_t>(std::upper_bound(frameEnds.begin(), frameEnds.end(), offset) -
                                        frameEnds.begin());
    };
    const struct {
        const char* What;
        std::vector<std::size_t> Cuts;  // where one write ends and the next begins
    } cases[] = {
        {"a length field over two reads", {2, end(0)}},
        {"a body over three reads", {4, end(0) - 1, end(0)}},
        {"a frame a byte at a time, then the rest", {1, 2, 3, 4, 5, end(0)}},
        {"many frames in one read", {end(60)}},
        {"more frames in one read than one turn hands on", {end(0), end(199)}},
        {"a frame and a half, then the rest", {end(3) + 3, end(4)}},
        {"the largest frame over two reads", {end(96) + 1000, end(97)}},
        {"more than a read's buffer in one write", {stream.size()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Reconnect();
        std::size_t from = 0;
        for (const std::size_t cut : c.Cuts) {
            Feed(std::span(stream).subspan(from, cut - from), wholeUpTo(cut));
            ASSERT_EQ(received.size(), wholeUpTo(cut)) << "after the write that ends at " << cut;
            from = cut;
        }
        EXPECT_FALSE(closed);
        for (std::size_t i = 0; i < received.size(); ++i) {
            const auto body = std::span(frames[i]).subspan(ServerFrame::LengthSize);
            ASSERT_EQ(received[i].first, ServerFrame::Cmd(body)) << "frame " << i;
            const std::vector<std::uint8_t> payload(body.begin() + ServerFrame::CmdSize, body.end());
            ASSERT_EQ(received[i].second, payload) << "frame " << i;
        }
    }
}

TEST_F(SessionReadTest, ABadLengthClosesAfterTheWholeFramesBeforeIt) {
    const auto good = ServerFrame::BuildClientFrame(5, std::vector<std::uint8_t>(3, 1));
    const std::vector<std::uint8_t> bad = {0x05, 0x08, 0, 0};  // a body of 2049 bytes
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 2; ++i) stream.insert(stream.end(), good.begin(), good.end());
    stream.insert(stream.end(), bad.begin(), bad.begin() + 2);
    // Two frames and half a length field in one read; the length is judged once it is whole.
    Feed(stream, 2);
    EXPECT_EQ(received.size(), 2u);
    EXPECT_FALSE(closed);
    Feed(std::span(bad).subspan(2), 2);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(session->IsOpen());
    EXPECT_EQ(received.size(), 2u) << "nothing after the bad length is handed on";
}

TEST_F(SessionReadTest, FramesBehindAHoldWaitInTheBufferAndFollowInOrder) {
    // The first frame's handler takes a hold (as a command waiting for the database does).
    onFrame = [](Session& s, std::int16_t cmd) {
        if (cmd == 1) s.HoldInput();
    };
    std::vector<std::uint8_t> stream;
    for (std::int16_t cmd : {1, 2, 3}) {
        const auto frame = ServerFrame::BuildClientFrame(cmd, {});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    Feed(stream, 1);
    ASSERT_EQ(received.size(), 1u) << "the frames behind the hold wait";
    session->ReleaseInput();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].first, 2);
    EXPECT_EQ(received[2].first, 3);

    // A hold taken outside the connection's own commands, while a read is on its way.
    session->HoldInput();
    const auto later = ServerFrame::BuildClientFrame(4, {});
    Feed(later, 3);
    EXPECT_EQ(received.size(), 3u);
    session->ReleaseInput();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[3].first, 4);
    // Reading goes on after the release.
    Feed(ServerFrame::BuildClientFrame(5, {}), 5);
    EXPECT_EQ(received.size(), 5u);
}

TEST_F(ConnectionTest, RandomTrafficOnEveryServedCommandLeavesTheServerServing) {
    std::string cookie;
    auto noisy = Player("noisy", &cookie);
    auto bystander = Player("calm");
    std::mt19937 random(20261223);
    const std::int16_t commands[] = {protocol::ReqLogin,
                                     protocol::ReqRegister,
                                     protocol::CheckVersion,
                                     protocol::ExitRoom,
                                     protocol::IntoRoom,
                                     protocol::ReqRoomInfos,
                                     protocol::ReqOperate,
                                     protocol::ReqGameData,
                                     protocol::MakeProp,
                                     protocol::MallRequest,
                                     protocol::PostGoods,
                                     protocol::MallBuy,
                                     protocol::Ping,
                                     protocol::Debug,
                                     0,
                                     -1,
                                     12345};
    for (int i = 0; i < 400; ++i) {
        std::vector<std::uint8_t> payload(random() % 64);
        for (auto& byte : payload) {
            byte = static_cast<std::uint8_t>(random());
        }
        noisy->SendRaw(ServerFrame::BuildClientFrame(commands[random() % std::size(commands)], payload));
    }
    // Whatever the noise did to its own account, the connection still answers in order ...
    noisy->Barrier();
    // ... the other player is untouched, and the noisy account can still log in.
    EXPECT_EQ(Enter(*bystander, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
    auto again = Connect();
    EXPECT_TRUE(Login(*again, cookie).state());
}

// Idle connections on the server's idle clock, stepped by the test; the server's own periodic
// check is kept out of the way, and each check is run on purpose.
class IdleTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.Idle.CheckPeriod = std::chrono::hours(1);
        settings.Idle.Clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); };
        StartServer();
    }
    // Moves the idle clock to `seconds` and runs the check.
    void At(double seconds) {
        nowMs = static_cast<long long>(seconds * 1000.0);
        Server().CloseIdleConnections();
    }
    std::atomic<long long> nowMs{0};
};

TEST_F(IdleTest, AConnectionWithoutAVersionCheckIsClosedAfterTenSeconds) {
    LogCapture log;
    TestPeer silent(Server().TcpPort());
    ASSERT_TRUE(silent.IsConnected());
    TestPeer pinging(Server().TcpPort());
    // Answered pings: both connections were taken in at 0 on the idle clock.
    silent.Barrier();
    pinging.Barrier();
    At(9.9);
    // Pings do not stand in for the version check.
    pinging.Barrier();
    At(9.99);
    pinging.Barrier();
    silent.Barrier();
    At(10.0);
    EXPECT_TRUE(silent.WaitClosed());
    EXPECT_TRUE(pinging.WaitClosed());
    EXPECT_EQ(log.CountContaining("closed: no version check within 10 s"), 2u);
}

TEST_F(IdleTest, AfterTheVersionCheckSixtySecondsOfSilenceCloseTheConnection) {
    LogCapture log;
    auto loggedIn = Player("闲人");
    auto checkedOnly = Connect();
    At(59.9);
    loggedIn->Barrier();  // still open; the ping counts as hearing from it
    At(119.8);
    loggedIn->Barrier();
    EXPECT_TRUE(checkedOnly->WaitClosed());
    At(179.7);
    EXPECT_TRUE(loggedIn->IsConnected());
    loggedIn->Barrier();
    At(239.7);
    EXPECT_TRUE(loggedIn->WaitClosed());
    EXPECT_EQ(log.CountContaining("closed: nothing received for 60 s"), 2u);
    // The server still takes new players.
    auto next = Player("新人");
    EXPECT_TRUE(next->IsConnected());
}

}  // namespace
}  // namespace sw::test
