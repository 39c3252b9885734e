// Framing and the socket transport, over real loopback connections to a small test peer.
#include "net/XNet.h"
#include "platform/core/Log.h"
#include "tests/net/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace sw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LoopbackPeer;
using test::ServerFrame;
using test::WaitUntil;

Bytes Filled(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return out;
}

TEST(PackageFrame, OutgoingFrameCountsItsWholeLength) {
    struct Case {
        protocol::EClientMsg Cmd;
        Bytes Payload;
        Bytes Expected;
    };
    Bytes ten = Filled(10);
    Bytes withTen{0x10, 0, 0, 0, 0x01, 0x00};
    withTen.insert(withTen.end(), ten.begin(), ten.end());
    const Case cases[] = {
        {protocol::ReqRoomInfos, {}, {0x06, 0, 0, 0, 0x09, 0x00}},
        {protocol::Ping, {}, {0x06, 0, 0, 0, 0xC8, 0x00}},
        {protocol::Debug, {}, {0x06, 0, 0, 0, 0xC9, 0x00}},
        {protocol::ReqLogin, ten, withTen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Package::BuildSendPackage(c.Cmd, c.Payload), c.Expected) << "command " << c.Cmd;
        EXPECT_EQ(Package::BuildSendPackage(Package(c.Cmd, c.Payload)), c.Expected) << "command " << c.Cmd;
    }
}

TEST(PackageFrame, ReceivedBodyGivesCommandAndOwnCopyOfPayload) {
    Bytes body{0xC8, 0x00, 0x01, 0x02};
    Package pkg = Package::FromBody(body);
    body[2] = 0xFF;
    EXPECT_EQ(pkg.GetCmd(), 200);
    EXPECT_EQ(pkg.GetData(), (Bytes{0x01, 0x02}));
    EXPECT_EQ(Package::FromBody(Bytes{0xFF, 0xFF}).GetCmd(), -1);  // signed 16-bit
    EXPECT_TRUE(Package::FromBody(Bytes{0xFF, 0xFF}).GetData().empty());
    EXPECT_EQ(Package(protocol::Connect, std::uint8_t{1}).GetData(), Bytes{1});
}

// The cutter on its own: every way of splitting the same stream gives the same packages.
TEST(StateObject, AnySplitOfTheStreamGivesTheSameFrames) {
    Bytes stream = ServerFrame(protocol::ReqLogin, Filled(30));
    Bytes empty = ServerFrame(protocol::Ping, {});
    Bytes largest = ServerFrame(protocol::GameEvent, Filled(2046));
    stream.insert(stream.end(), empty.begin(), empty.end());
    stream.insert(stream.end(), largest.begin(), largest.end());

    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{7}, std::size_t{4096}}) {
        StateObject state;
        std::vector<Package> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            std::size_t take = std::min(piece, stream.size() - at);
            auto step = state.Feed(std::span(stream).subspan(at, take),
                                   [&](std::span<const std::uint8_t> body) { got.push_back(Package::FromBody(body)); });
            ASSERT_EQ(step, EFrameStep::NeedMore);
        }
        ASSERT_EQ(got.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(got[0].GetCmd(), protocol::ReqLogin);
        EXPECT_EQ(got[0].GetData(), Filled(30));
        EXPECT_EQ(got[1].GetCmd(), protocol::Ping);
        EXPECT_TRUE(got[1].GetData().empty());
        EXPECT_EQ(got[2].GetCmd(), protocol::GameEvent);
        EXPECT_EQ(got[2].GetData(), Filled(2046));
        EXPECT_TRUE(state.NextIsData());
    }
}

TEST(StateObject, LengthOutsideTheBufferStopsTheStream) {
    for (std::uint32_t length : {0u, 1u, 2049u, 65536u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        StateObject state;
        Bytes header{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24), 1, 2, 3};
        int frames = 0;
        EXPECT_EQ(state.Feed(header, [&](auto) { ++frames; }), EFrameStep::BadLength) << length;
        EXPECT_EQ(frames, 0);
        EXPECT_TRUE(state.NextRead().empty()) << "nothing may be read past a bad length";
    }
}

// Counts reads on a real socket, to show that no read follows the end of the stream and that
// only one read is ever outstanding.
class CountingSocket final : public TcpSocket {
public:
    explicit CountingSocket(std::unique_ptr<TcpSocket> real) : inner(std::move(real)) {}
    void Connect(const std::string& host, std::uint16_t port, Completion done) override {
        inner->Connect(host, port, std::move(done));
    }
    void ReadSome(std::span<std::uint8_t> into, Completion done) override {
        if (ended) ++ReadsAfterEnd;
        if (++outstanding > 1) ++Overlapping;
        inner->ReadSome(into, [this, done = std::move(done)](const TcpResult& result) {
            --outstanding;
            bool last = result.Status != ETcpStatus::Ok;
            if (last) ended = true;
            done(result);
            if (last) EndDelivered = true;
        });
    }
    void Write(std::vector<std::uint8_t> frame, Completion done) override { inner->Write(std::move(frame), std::move(done)); }
    void Close() override { inner->Close(); }
    bool IsConnected() const override { return inner->IsConnected(); }
    std::string RemoteEndpoint() const override { return inner->RemoteEndpoint(); }

    std::atomic<int> ReadsAfterEnd{0};
    std::atomic<int> Overlapping{0};
    std::atomic<bool> EndDelivered{false};

private:
    std::unique_ptr<TcpSocket> inner;
    std::atomic<int> outstanding{0};
    std::atomic<bool> ended{false};
};

class XNetLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        auto socket = std::make_unique<CountingSocket>(CreateTcpSocket());
        counting = socket.get();
        net = std::make_unique<XNet>(queue, std::move(socket));
    }

    // Up to `count` packages, as many as arrive within the wait.
    std::vector<Package> Take(std::size_t count) {
        std::vector<Package> got;
        WaitUntil([&] {
            while (auto pkg = queue.TryPop()) got.push_back(std::move(*pkg));
            return got.size() >= count;
        });
        return got;
    }

    void ConnectUp() {
        net->Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        auto notice = Take(1);
        ASSERT_EQ(notice.size(), 1u);
        ASSERT_EQ(notice[0].GetCmd(), protocol::Connect);
        ASSERT_EQ(notice[0].GetData(), Bytes{1});
        ASSERT_TRUE(net->IsConnected());
    }

    LogCapture log;
    PackageQueue queue;
    LoopbackPeer peer;
    CountingSocket* counting = nullptr;
    std::unique_ptr<XNet> net;  // last: closed before the queue and the peer go
};

TEST_F(XNetLoopback, ConnectsAndLogsTheAddress) {
    ConnectUp();
    EXPECT_TRUE(log.Contains("127.0.0.1 : " + std::to_string(peer.Port())));
    EXPECT_TRUE(log.Contains("Socket connected to 127.0.0.1:" + std::to_string(peer.Port())));
}

TEST_F(XNetLoopback, IncomingFramesBecomePackagesInOrder) {
    ConnectUp();
    Bytes stream = ServerFrame(protocol::ReqLogin, {});
    Bytes largest = ServerFrame(protocol::GameEvent, Filled(2046));
    Bytes ping = ServerFrame(protocol::Ping, {7});
    stream.insert(stream.end(), largest.begin(), largest.end());
    stream.insert(stream.end(), ping.begin(), ping.end());
    peer.Send(stream);  // several frames in one write

    auto got = Take(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].GetCmd(), protocol::ReqLogin);
    EXPECT_TRUE(got[0].GetData().empty());
    EXPECT_EQ(got[1].GetCmd(), protocol::GameEvent);
    EXPECT_EQ(got[1].GetData(), Filled(2046));
    EXPECT_EQ(got[2].GetCmd(), protocol::Ping);
    EXPECT_EQ(got[2].GetData(), Bytes{7});
    EXPECT_EQ(counting->Overlapping, 0);
}

TEST_F(XNetLoopback, FrameInPiecesGivesOnePackage) {
    ConnectUp();
    Bytes frame = ServerFrame(protocol::ReqLogin, Filled(300));
    // Length field in two pieces, body in three; each piece is its own write.
    const std::size_t cuts[] = {0, 1, 4, 5, 100, frame.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        peer.Send(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(cuts[i]),
                        frame.begin() + static_cast<std::ptrdiff_t>(cuts[i + 1])));
    }
    peer.Send(ServerFrame(protocol::Ping, {}));  // a marker: everything before it has been cut

    auto got = Take(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].GetCmd(), protocol::ReqLogin);
    EXPECT_EQ(got[0].GetData(), Filled(300));
    EXPECT_EQ(got[1].GetCmd(), protocol::Ping);
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(XNetLoopback, ConnectionNoticesFromTheWireAreDroppedAndLogged) {
    ConnectUp();
    // Only the transport makes these; a server sending them must not fake a failure or a loss.
    const Bytes forged[] = {
        ServerFrame(protocol::Connect, {0}),
        ServerFrame(protocol::Connect, {1}),
        ServerFrame(protocol::Connect, {9, 9, 9}),
        ServerFrame(protocol::Disconnect, {}),
        ServerFrame(protocol::Disconnect, {1, 2}),
    };
    for (const Bytes& frame : forged) peer.Send(frame);
    peer.Send(ServerFrame(protocol::Ping, {}));  // a marker: everything before it has been cut

    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), protocol::Ping);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(net->IsConnected());
    EXPECT_EQ(log.CountContaining("received a frame with the local command 11, dropped"), 3u);
    EXPECT_EQ(log.CountContaining("received a frame with the local command 17, dropped"), 2u);
}

TEST_F(XNetLoopback, OutgoingFramesArriveWholeAndInOrder) {
    ConnectUp();
    net->Send(Package::BuildSendPackage(protocol::Ping, Bytes{}));
    net->Send(Package::BuildSendPackage(protocol::Debug, Bytes{}));
    net->Send(Package::BuildSendPackage(protocol::ReqLogin, Filled(2000)));
    EXPECT_EQ(peer.Read(6), (Bytes{0x06, 0, 0, 0, 0xC8, 0x00}));
    EXPECT_EQ(peer.Read(6), (Bytes{0x06, 0, 0, 0, 0xC9, 0x00}));
    auto big = peer.Read(2006);
    ASSERT_TRUE(big);
    EXPECT_EQ(*big, Package::BuildSendPackage(protocol::ReqLogin, Filled(2000)));
}

// More than the socket buffers hold, written while the peer reads nothing: the writes that go
// out at once, those cut short and those that wait in the worker's queue must still reach the
// peer whole and in call order.
TEST_F(XNetLoopback, WritesBeyondTheSocketBuffersKeepTheirOrder) {
    ConnectUp();
    constexpr std::uint32_t Frames = 20000;  // 40 MB: more than both buffers grow to
    const auto payloadOf = [](std::uint32_t n) {
        Bytes payload(2000, static_cast<std::uint8_t>(n * 7));
        for (int i = 0; i < 4; ++i) payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
        return payload;
    };
    for (std::uint32_t n = 0; n < Frames; ++n) net->Send(Package::BuildSendPackage(protocol::GameEvent, payloadOf(n)));
    for (std::uint32_t n = 0; n < Frames; ++n) {
        auto frame = peer.Read(2006);
        ASSERT_TRUE(frame) << "frame " << n;
        ASSERT_EQ(*frame, Package::BuildSendPackage(protocol::GameEvent, payloadOf(n))) << "frame " << n;
    }
}

TEST_F(XNetLoopback, ClosedPortGivesExactlyOneFailedConnect) {
    net->Connect("127.0.0.1", test::ClosedPort());
    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), protocol::Connect);
    EXPECT_EQ(got[0].GetData(), Bytes{0});
    EXPECT_TRUE(net->IsConnectTimeOut());
    EXPECT_FALSE(net->IsConnected());
    // The hub's time-out check after a failure that was already reported adds no second notice.
    net->OnConnectTimeOut();
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(XNetLoopback, PeerCloseGivesOneDisconnectAndNoFurtherRead) {
    ConnectUp();
    peer.CloseConnection();
    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), protocol::Disconnect);
    EXPECT_TRUE(got[0].GetData().empty());
    ASSERT_TRUE(WaitUntil([&] { return counting->EndDelivered.load(); }));
    EXPECT_EQ(counting->ReadsAfterEnd, 0);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(net->IsConnected());
}

TEST_F(XNetLoopback, ResetConnectionIsLoggedAndGivesOneDisconnect) {
    ConnectUp();
    peer.ResetConnection();
    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), protocol::Disconnect);
    ASSERT_TRUE(WaitUntil([&] { return counting->EndDelivered.load(); }));
    EXPECT_EQ(counting->ReadsAfterEnd, 0);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(net->IsConnected());
    EXPECT_TRUE(log.Contains("reset"));
}

TEST_F(XNetLoopback, OwnDisconnectQueuesNothing) {
    ConnectUp();
    net->DisConnect();
    EXPECT_TRUE(peer.SeesClientClose());
    net->DisConnect();  // a second close of a closed socket is harmless
    net.reset();        // joins the worker: every completion has run or been dropped
    EXPECT_EQ(queue.Size(), 0u);
}

class XNetBadLength : public XNetLoopback, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(XNetBadLength, ClosesAndGivesOneDisconnect) {
    ConnectUp();
    std::uint32_t length = GetParam();
    Bytes bad{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
              static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    Bytes tail = Filled(3000);  // more bytes than the buffer holds follow the bad length
    bad.insert(bad.end(), tail.begin(), tail.end());
    peer.Send(bad);

    auto got = Take(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].GetCmd(), protocol::Disconnect);
    EXPECT_TRUE(peer.SeesClientClose());
    ASSERT_TRUE(WaitUntil([&] { return counting->EndDelivered.load() || !net->IsConnected(); }));
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(counting->ReadsAfterEnd, 0);
    EXPECT_TRUE(log.Contains("bad frame length"));
}

INSTANTIATE_TEST_SUITE_P(OutsideTwoTo2048, XNetBadLength,
                         ::testing::Values(0u, 1u, 2049u, 0x7FFFFFFFu, 0xFFFFFFFEu));

// A socket whose connect completes only when the test says so, to show the time-out's rules.
class HeldConnectSocket final : public TcpSocket {
public:
    void Connect(const std::string&, std::uint16_t, Completion done) override { held = std::move(done); }
    void ReadSome(std::span<std::uint8_t>, Completion done) override { reads.push_back(std::move(done)); }
    void Write(std::vector<std::uint8_t>, Completion) override {}
    void Close() override { ++Closes; }
    bool IsConnected() const override { return false; }
    std::string RemoteEndpoint() const override { return "held"; }
    void Complete(ETcpStatus status) { held({status, 0, "late"}); }

    int Closes = 0;
    std::vector<Completion> reads;

private:
    Completion held;
};

TEST(XNetConnectTimeOut, PendingAttemptIsAbandonedWithOneNoticeAndLateResultIgnored) {
    for (ETcpStatus late : {ETcpStatus::Ok, ETcpStatus::Failed}) {
        LogCapture log;
        PackageQueue queue;
        auto socket = std::make_unique<HeldConnectSocket>();
        HeldConnectSocket* held = socket.get();
        XNet net(queue, std::move(socket));
        net.Connect("203.0.113.1", 4000);
        EXPECT_FALSE(net.IsConnectTimeOut());
        net.OnConnectTimeOut();
        EXPECT_TRUE(net.IsConnectTimeOut());
        EXPECT_TRUE(log.Contains("ConnectTimeOut"));
        ASSERT_EQ(queue.Size(), 1u);
        EXPECT_EQ(queue.TryPop()->GetData(), Bytes{0});
        int closesAfterTimeOut = held->Closes;
        EXPECT_GE(closesAfterTimeOut, 1);

        held->Complete(late);  // the attempt finishes after all
        net.OnConnectTimeOut();
        EXPECT_EQ(queue.Size(), 0u);
        EXPECT_TRUE(held->reads.empty()) << "an abandoned connection starts no receive loop";
    }
}

TEST(XNetConnect, PortOutOfRangeFailsAtOnce) {
    PackageQueue queue;
    XNet net(queue);
    net.Connect("127.0.0.1", 70000);
    ASSERT_EQ(queue.Size(), 1u);
    EXPECT_EQ(queue.TryPop()->GetData(), Bytes{0});
}

// A write reports only a frame that does not go out. One that goes out whole from the caller's
// thread leaves nothing for the worker to run; one that fails (the peer reset the connection) or
// is cut off by Close still reports, with its status.
TEST(TcpSocketWrite, ReportsOnlyFramesThatDoNotGoOut) {
    LoopbackPeer peer;
    auto socket = CreateTcpSocket();
    std::atomic<bool> connected{false};
    socket->Connect("127.0.0.1", static_cast<std::uint16_t>(peer.Port()),
                    [&](const TcpResult& result) { connected = result.Status == ETcpStatus::Ok; });
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitUntil([&] { return connected.load(); }));

    std::mutex mutex;
    std::vector<ETcpStatus> reported;
    auto report = [&](const TcpResult& result) {
        std::lock_guard lock(mutex);
        reported.push_back(result.Status);
    };
    auto reports = [&] {
        std::lock_guard lock(mutex);
        return reported;
    };
    std::array<std::uint8_t, 16> buffer{};
    // A read completed on the worker after the writes: a report of theirs would have run first.
    auto readRoundTrip = [&](std::uint8_t mark) {
        std::atomic<bool> read{false};
        socket->ReadSome(buffer, [&](const TcpResult& result) { read = result.Status == ETcpStatus::Ok; });
        peer.Send({mark});
        return WaitUntil([&] { return read.load(); }) && buffer[0] == mark;
    };

    socket->Write(Package::BuildSendPackage(protocol::Ping, Bytes{1}), report);
    socket->Write(Package::BuildSendPackage(protocol::Ping, Bytes{2}), report);
    EXPECT_EQ(peer.Read(7), Package::BuildSendPackage(protocol::Ping, Bytes{1}));
    EXPECT_EQ(peer.Read(7), Package::BuildSendPackage(protocol::Ping, Bytes{2}));
    ASSERT_TRUE(readRoundTrip(0x5A));
    EXPECT_TRUE(reports().empty()) << "frames that went out were reported";

    std::atomic<bool> lost{false};
    socket->ReadSome(buffer, [&](const TcpResult& result) { lost = result.Status == ETcpStatus::Failed; });
    peer.ResetConnection();
    ASSERT_TRUE(WaitUntil([&] { return lost.load(); }));
    socket->Write(Package::BuildSendPackage(protocol::Ping, Bytes{3}), report);
    ASSERT_TRUE(WaitUntil([&] { return reports().size() == 1; }));
    EXPECT_NE(reports()[0], ETcpStatus::Ok);

    socket->Close();
    socket->Write(Package::BuildSendPackage(protocol::Ping, Bytes{4}), report);
    ASSERT_TRUE(WaitUntil([&] { return reports().size() == 2; }));
    EXPECT_EQ(reports()[1], ETcpStatus::Aborted);
    socket.reset();  // waits out the worker: `reported` outlives every report
}

// A socket that notes the threads its completions run on.
struct ThreadSocket final : public TcpSocket {
    explicit ThreadSocket(std::unique_ptr<TcpSocket> real) : inner(std::move(real)) {}
    void Connect(const std::string& host, std::uint16_t port, Completion done) override {
        inner->Connect(host, port, Wrap(std::move(done)));
    }
    void ReadSome(std::span<std::uint8_t> into, Completion done) override {
        inner->ReadSome(into, Wrap(std::move(done)));
    }
    void Write(std::vector<std::uint8_t> frame, Completion done) override {
        inner->Write(std::move(frame), Wrap(std::move(done)));
    }
    void Close() override { inner->Close(); }
    bool IsConnected() const override { return inner->IsConnected(); }
    std::string RemoteEndpoint() const override { return inner->RemoteEndpoint(); }
    Completion Wrap(Completion done) {
        return [this, done = std::move(done)](const TcpResult& result) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            if (done) done(result);
        };
    }
    std::set<std::thread::id> Threads() {
        std::lock_guard lock(mutex);
        return threads;
    }
    std::mutex mutex;
    std::set<std::thread::id> threads;
    // Last, so it goes first: its destructor waits out the network thread, whose last
    // completions still reach Wrap and its set.
    std::unique_ptr<TcpSocket> inner;
};


// Sockets on one shared network thread: each connection still delivers its own frames, in
// order, on that one thread, and one socket can go (a read pending) while the other goes on.
TEST(SharedNetworkThread, SocketsShareOneThreadAndOneCanGoWhileTheOtherWorks) {
    LogCapture log;
    SharedTcpThread shared;
    PackageQueue queueA, queueB;
    LoopbackPeer peerA, peerB;
    auto socketA = std::make_unique<ThreadSocket>(CreateTcpSocket());
    auto socketB = std::make_unique<ThreadSocket>(CreateTcpSocket());
    ThreadSocket* seenA = socketA.get();
    ThreadSocket* seenB = socketB.get();
    auto netA = std::make_unique<XNet>(queueA, std::move(socketA));
    auto netB = std::make_unique<XNet>(queueB, std::move(socketB));
    netA->Connect("127.0.0.1", peerA.Port());
    netB->Connect("127.0.0.1", peerB.Port());
    ASSERT_TRUE(peerA.Accept());
    ASSERT_TRUE(peerB.Accept());

    auto take = [](PackageQueue& queue, std::size_t count) {
        std::vector<Package> got;
        WaitUntil([&] {
            while (auto pkg = queue.TryPop()) got.push_back(std::move(*pkg));
            return got.size() >= count;
        });
        return got;
    };
    peerA.Send(ServerFrame(protocol::Ping, {1}));
    peerB.Send(ServerFrame(protocol::Ping, {2}));
    auto gotA = take(queueA, 2);  // the connect notice, then the frame
    auto gotB = take(queueB, 2);
    ASSERT_EQ(gotA.size(), 2u);
    ASSERT_EQ(gotB.size(), 2u);
    EXPECT_EQ(gotA[1].GetData(), Bytes{1});
    EXPECT_EQ(gotB[1].GetData(), Bytes{2});
    const auto threadsA = seenA->Threads();
    const auto threadsB = seenB->Threads();
    ASSERT_EQ(threadsA.size(), 1u);
    EXPECT_EQ(threadsA, threadsB);
    EXPECT_NE(*threadsA.begin(), std::this_thread::get_id());

    // A goes with its next read pending; what its peer sends afterwards reaches nobody, and B
    // goes on receiving on the same thread.
    netA.reset();
    peerA.Send(ServerFrame(protocol::Ping, {3}));
    peerB.Send(ServerFrame(protocol::Ping, {4}));
    auto laterB = take(queueB, 1);
    ASSERT_EQ(laterB.size(), 1u);
    EXPECT_EQ(laterB[0].GetData(), Bytes{4});
    EXPECT_FALSE(queueA.TryPop().has_value());
    EXPECT_EQ(seenB->Threads(), threadsA);
}


// A pool of two: new sockets alternate between its threads, each delivering its own frames.
TEST(SharedNetworkThread, APoolDealsItsThreadsToNewSocketsInTurn) {
    LogCapture log;
    SharedTcpThread shared(2);
    constexpr int Sockets = 4;
    std::vector<std::unique_ptr<PackageQueue>> queues;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    std::vector<ThreadSocket*> seen;
    std::vector<std::unique_ptr<XNet>> nets;
    for (int i = 0; i < Sockets; ++i) {
        queues.push_back(std::make_unique<PackageQueue>());
        peers.push_back(std::make_unique<LoopbackPeer>());
        auto socket = std::make_unique<ThreadSocket>(CreateTcpSocket());
        seen.push_back(socket.get());
        nets.push_back(std::make_unique<XNet>(*queues.back(), std::move(socket)));
        nets.back()->Connect("127.0.0.1", peers.back()->Port());
        ASSERT_TRUE(peers.back()->Accept());
    }
    for (int i = 0; i < Sockets; ++i) {
        peers[static_cast<std::size_t>(i)]->Send(ServerFrame(protocol::Ping, {static_cast<std::uint8_t>(i)}));
    }
    std::vector<std::thread::id> threadOf;
    for (int i = 0; i < Sockets; ++i) {
        std::vector<Package> got;
        WaitUntil([&] {
            while (auto pkg = queues[static_cast<std::size_t>(i)]->TryPop()) got.push_back(std::move(*pkg));
            return got.size() >= 2;
        });
        ASSERT_EQ(got.size(), 2u) << "socket " << i;  // the connect notice, then the frame
        EXPECT_EQ(got[1].GetData(), Bytes{static_cast<std::uint8_t>(i)});
        const auto threads = seen[static_cast<std::size_t>(i)]->Threads();
        ASSERT_EQ(threads.size(), 1u) << "socket " << i;
        threadOf.push_back(*threads.begin());
    }
    EXPECT_NE(threadOf[0], threadOf[1]);
    EXPECT_EQ(threadOf[0], threadOf[2]);
    EXPECT_EQ(threadOf[1], threadOf[3]);
    EXPECT_NE(threadOf[0], std::this_thread::get_id());
    nets.clear();  // before the queues they fill
}

}  // namespace
}  // namespace sw
