// The hub end to end on loopback: discovery and the version query over real HTTP, the game
// connection to a test peer, the version check, the ping, dispatch and sending in the tick,
// the failure boxes and the restart action.
#include "frontend/Restart.h"
#include "net/HubLink.h"
#include "tests/net/HubFixture.h"

#include "Protocol.pb.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace sw {
namespace {

using test::Bytes;
using test::HubTest;
using test::ServerFrame;

constexpr const char* NetError = "网络异常";
constexpr const char* Lost = "与服务器断开连接,尝试重启客户端";
constexpr const char* ConnectFailed = "网络链接失败,尝试重新连接";

TEST_F(HubTest, StartsAtDefaultsAndKeepsTheHubAcrossScenes) {
    Start();
    EXPECT_EQ(Client::Version(), "1.0");
    EXPECT_EQ(Hub().LocalRole(), -1);
    EXPECT_FALSE(Hub().IsLocalRole(0));
    Hub().SetLocalRole(12);
    EXPECT_TRUE(Hub().IsLocalRole(12));
    EXPECT_EQ(Hub().GetNetDelay(), 0);
    EXPECT_EQ(Hub().PlayerData(), nullptr);
    // Its own callbacks are taken: another owner cannot register them.
    EXPECT_THROW(Hub().cmdNotify.RegisterCallBack(protocol::Connect, [](const Package&) {}), std::logic_error);

    Client* hub = &Hub();
    engine->GetScenes().RegisterScene("Lobby", [](Engine&) {});
    engine->GetScenes().LoadScene("Lobby");
    engine->Step(0.0);
    EXPECT_EQ(Client::Instance(), hub);
}

TEST_F(HubTest, ConnectsChecksVersionThenPingsAndMeasuresDelayOnTheFrameClock) {
    Start();
    ConnectAndCheck();
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(gateTargets.size(), 1u);
        EXPECT_EQ(gateTargets[0], "/gate?game=shorewild&ver=1.0");
    }
    EXPECT_TRUE(Hub().IsConnectSuccess());

    auto ping = ReadFrame();
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->Cmd, protocol::Ping);
    EXPECT_EQ(ping->Length, static_cast<std::int32_t>(6 + ping->Payload.size()));
    protocol::PingPong sent;
    ASSERT_TRUE(sent.ParseFromArray(ping->Payload.data(), static_cast<int>(ping->Payload.size())));
    EXPECT_GE(sent.time(), 0);
    EXPECT_LT(sent.time(), 1000);

    // The reply is dispatched 120 ms of frame clock after the ping went out.
    Advance(0.12);
    peer.Send(ServerFrame(protocol::Ping, {}));
    ASSERT_TRUE(Pump([&] { return Hub().GetNetDelay() != 0; }));
    EXPECT_EQ(Hub().GetNetDelay(), 120);

    // And once a second after that.
    Advance(1.0);
    auto next = ReadFrame();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Cmd, protocol::Ping);
}

TEST_F(HubTest, PortAsNumberConnectsToo) {
    SetGateReply({{"server", "127.0.0.1"}, {"port", peer.Port()}});
    Start();
    ConnectAndCheck();
}

TEST_F(HubTest, PackagesSentBeforeTheConnectionAreWrittenOnceItIsUp) {
    SetGateReply({});  // hold the reply back: no connection yet
    {
        std::lock_guard lock(mutex);
        gateReply.clear();  // an empty body ends the query without effect
    }
    Start();
    Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));
    Hub().Send(Package(protocol::Debug, Bytes{}));
    ASSERT_TRUE(Pump([&] {
        std::lock_guard lock(mutex);
        return !gateTargets.empty();
    }));
    Hub().OnRespose({{"server", "127.0.0.1"}, {"port", std::to_string(peer.Port())}});
    ASSERT_TRUE(Pump([&] { return peerAccepted(); }));

    auto first = ReadFrame();
    auto second = ReadFrame();
    auto third = ReadFrame();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->Cmd, protocol::ReqRoomInfos);
    EXPECT_EQ(first->Length, 6);
    EXPECT_EQ(second->Cmd, protocol::Debug);
    EXPECT_EQ(third->Cmd, protocol::CheckVersion);
}

TEST_F(HubTest, SendFromACallbackLeavesInTheSameTickAndFailuresDoNotStopTheDrain) {
    Start();
    ConnectAndCheck();
    ASSERT_TRUE(ReadFrame());  // the first ping

    std::int64_t failedFrame = -1, laterFrame = -1;
    Hub().cmdNotify.RegisterCallBack(protocol::ReqLogin, [&](const Package&) {
        failedFrame = engine->GetTime().FrameCount();
        throw std::runtime_error("no such role");
    });
    Hub().cmdNotify.RegisterCallBack(protocol::ReqRoomInfos, [&](const Package&) {
        laterFrame = engine->GetTime().FrameCount();
        Hub().Send(Package(protocol::IntoRoom, Bytes{0x08, 0x05}));
    });
    Bytes both = ServerFrame(protocol::ReqLogin, {});
    Bytes rooms = ServerFrame(protocol::ReqRoomInfos, {});
    both.insert(both.end(), rooms.begin(), rooms.end());
    peer.Send(both);

    ASSERT_TRUE(Pump([&] { return laterFrame >= 0; }));
    EXPECT_EQ(failedFrame, laterFrame);
    EXPECT_TRUE(log.Contains("ReqLogin: no such role"));
    // No further frame runs: the request must already be on the wire.
    auto request = ReadFrame(false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Cmd, protocol::IntoRoom);
    EXPECT_EQ(request->Payload, (Bytes{0x08, 0x05}));
}

// A version request whose string field makes the payload exactly `size` bytes.
gatemsg::RequestCheckVersion WithPayloadSize(std::size_t size) {
    gatemsg::RequestCheckVersion message;
    std::size_t text = size;
    do {
        message.set_version(std::string(--text, 'v'));
    } while (message.ByteSizeLong() > size);
    EXPECT_EQ(message.ByteSizeLong(), size);
    return message;
}

// Both send paths (HubLink's and the hub's own requests) serialise through Package::FromMessage:
// a message longer than a frame to the server holds is logged and never queued, nothing is
// thrown, and the connection goes on. Sent, it would have made the server close the connection.
TEST_F(HubTest, AMessageTooLongForAFrameIsLoggedAndNotSent) {
    Start();
    ConnectAndCheck();
    ASSERT_TRUE(ReadFrame());  // the first ping

    const struct {
        std::size_t payload;
        bool sent;
    } cases[] = {{3, true}, {Package::MaxSendPayload, true}, {Package::MaxSendPayload + 1, false}, {70000, false}};
    for (const auto& c : cases) {
        const std::size_t queued = Hub().QueuedSendCount();
        const std::size_t refusals = log.CountContaining("not sent: Debug");
        EXPECT_NO_THROW(HubLink::Send(protocol::Debug, WithPayloadSize(c.payload))) << c.payload;
        EXPECT_EQ(Hub().QueuedSendCount(), queued + (c.sent ? 1 : 0)) << c.payload;
        EXPECT_EQ(log.CountContaining("not sent: Debug"), refusals + (c.sent ? 0 : 1)) << c.payload;
    }
    // What reaches the wire: the two that fit, in order, and then a request sent afterwards.
    HubLink::SendEmpty(protocol::ReqRoomInfos);
    for (std::size_t payload : {std::size_t{3}, Package::MaxSendPayload}) {
        auto frame = ReadFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->Cmd, protocol::Debug);
        EXPECT_EQ(frame->Payload.size(), payload);
    }
    auto after = ReadFrame();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Cmd, protocol::ReqRoomInfos);
    EXPECT_TRUE(log.Contains("not sent: Debug (gatemsg.RequestCheckVersion) is 70000 bytes, more than the 2046"));
}

TEST_F(HubTest, AVersionCheckTooLongForAFrameIsLoggedAndNotSent) {
    settings.VersionVal = std::string(3000, '9');
    Start();
    ASSERT_TRUE(Pump([&] { return peerAccepted() && log.Contains("not sent: CheckVersion"); }));
    engine->Step(0.0);
    EXPECT_FALSE(peer.Readable()) << "nothing was written";
    EXPECT_EQ(Hub().GetTraffic().FramesOut, 0u) << "nothing handed to the socket (decided without waiting on it)";
    EXPECT_EQ(Hub().QueuedSendCount(), 0u);
}

TEST_F(HubTest, ServerCloseShowsTheLostBoxOnceAndLaterSendsShowNothing) {
    Start();
    ConnectAndCheck();
    peer.CloseConnection();
    ASSERT_TRUE(Pump([&] { return BoxesWith(NetError, Lost) > 0; }));
    EXPECT_FALSE(Hub().IsConnectSuccess());
    for (int i = 0; i < 3; ++i) Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));
    Advance(3.0);  // three ping periods
    EXPECT_EQ(BoxesWith(NetError, Lost), 1u);
    EXPECT_EQ(BoxCount(), 1u);
    // The connection's queue went with it: neither the sends nor the ping pile up.
    EXPECT_EQ(Hub().QueuedSendCount(), 0u);
}

TEST_F(HubTest, ResetConnectionShowsOneLostBox) {
    Start();
    ConnectAndCheck();
    peer.ResetConnection();
    ASSERT_TRUE(Pump([&] { return BoxesWith(NetError, Lost) > 0; }));
    Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));
    Advance(2.0);
    EXPECT_EQ(BoxCount(), 1u);
}

TEST_F(HubTest, RefusedConnectionShowsOneFailureBoxEvenAfterTheTimeOut) {
    SetGateReply({{"server", "127.0.0.1"}, {"port", test::ClosedPort()}});
    Start();
    Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));  // waits for a connection
    EXPECT_EQ(Hub().QueuedSendCount(), 1u);
    ASSERT_TRUE(Pump([&] { return BoxesWith(NetError, ConnectFailed) > 0; }));
    Advance(6.0);  // past XNet::ConnectTimeOut
    EXPECT_EQ(BoxCount(), 1u);
    EXPECT_FALSE(Hub().IsConnectSuccess());
    // That connection will never come: what waited for it is dropped, and so is what follows.
    Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));
    EXPECT_EQ(Hub().QueuedSendCount(), 0u);
}

TEST_F(HubTest, RefusedVersionOffersTheConfiguredDownloadPage) {
    Start();
    ConnectAndCheck(false);
    ASSERT_TRUE(Pump([&] { return BoxesWith("提示", "客户端版本过低,请下载最新的客户端") == 1; }));
    EXPECT_FALSE(Hub().IsNetVerChecked());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Device::OpenedUrls(), std::vector<std::string>{"http://127.0.0.1/download"});
}

// What the version query's reply leads to, before any connection.
struct ReplyCase {
    const char* Name;
    nlohmann::json Reply;
    const char* Title;
    const char* Text;
    std::vector<std::string> OpenedOnOk;  // what the box's OK opens in the browser
    const char* Logged;                   // a fragment of an error line, or null
};

class HubReplyTest : public HubTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HubReplyTest, ShowsOneBoxAndDoesNotConnect) {
    const ReplyCase& c = GetParam();
    SetGateReply(c.Reply);
    Start();
    ASSERT_TRUE(Pump([&] { return BoxCount() > 0; })) << c.Name;
    Advance(0.5);
    ASSERT_EQ(BoxCount(), 1u);
    EXPECT_EQ(BoxesWith(c.Title, c.Text), 1u);
    ASSERT_NE(CurrentBox(), nullptr);
    EXPECT_EQ(CurrentBox()->ShownTitle(), c.Title);
    EXPECT_EQ(CurrentBox()->ShownContent(), c.Text);
    EXPECT_FALSE(peer.Accept(0)) << "no connection may be attempted";
    if (!c.OpenedOnOk.empty() || std::string(c.Title) == "版本过低") {
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(Device::OpenedUrls(), c.OpenedOnOk);
    }
    if (c.Logged) {
        EXPECT_TRUE(log.Contains(c.Logged)) << c.Name;
    }
}

const char* BadServer = "服务器地址错误,请尝试重启游戏";

INSTANTIATE_TEST_SUITE_P(
    VersionReply, HubReplyTest,
    ::testing::Values(
        ReplyCase{"maintenanceWinsOverNewVersion",
                  {{"maintain", "服务器维护中"}, {"newver", "http://dl.example/new"}, {"server", "127.0.0.1"}, {"port", 1}},
                  "提示", "服务器维护中", {}, nullptr},
        ReplyCase{"newVersionOpensTheAddressWithoutItsQuotes",
                  {{"maintain", ""}, {"newver", "https://dl.example/get?v=2&os=linux"}},
                  "版本过低", "已有更新版本,去下载最新版本", {"https://dl.example/get?v=2&os=linux"}, nullptr},
        ReplyCase{"newVersionIsOpenedAsDecodedWithItsOwnQuotes",
                  {{"newver", "https://example.invalid/\"x\""}},
                  "版本过低", "已有更新版本,去下载最新版本", {"https://example.invalid/\"x\""}, nullptr},
        ReplyCase{"newVersionWithBlanksAtTheEndsIsTrimmed",
                  {{"newver", "  https://dl.example/a  "}},
                  "版本过低", "已有更新版本,去下载最新版本", {"https://dl.example/a"}, nullptr},
        ReplyCase{"newVersionWithABlankInsideIsNotOpened",
                  {{"newver", "https://dl.example/a b"}},
                  "版本过低", "已有更新版本,去下载最新版本", {}, "OpenDownloadUrl: not an http or https address"},
        ReplyCase{"newVersionWithAControlCharacterIsNotOpened",
                  {{"newver", "https://dl.example/a\nb"}},
                  "版本过低", "已有更新版本,去下载最新版本", {}, "OpenDownloadUrl: not an http or https address"},
        ReplyCase{"newVersionThatIsNotAWebAddressIsNotOpened",
                  {{"newver", "file:///etc/passwd"}},
                  "版本过低", "已有更新版本,去下载最新版本", {}, "OpenDownloadUrl: not an http or https address"},
        ReplyCase{"missingPort", {{"server", "127.0.0.1"}}, "提示", BadServer, {}, "names no usable server and port"},
        ReplyCase{"portWithLetters", {{"server", "127.0.0.1"}, {"port", "80a"}}, "提示", BadServer, {}, "port"},
        ReplyCase{"portOutOfRange", {{"server", "127.0.0.1"}, {"port", "70000"}}, "提示", BadServer, {}, "port"},
        ReplyCase{"negativePort", {{"server", "127.0.0.1"}, {"port", -5}}, "提示", BadServer, {}, "port"},
        ReplyCase{"missingServer", {{"port", "4000"}}, "提示", BadServer, {}, "server"}),
    [](const ::testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.Name); });

// The hub shows boxes only through the screens it was handed; without them a failure is logged
// and nothing of the screens is made or reached.
TEST_F(HubTest, AHubWithoutScreensLogsItsBoxes) {
    Client& hub = Client::Create(engine->GetWorld(), settings);
    hub.OnRespose({{"server", "127.0.0.1"}});  // no port
    EXPECT_EQ(BoxesWith("提示", BadServer), 1u);
    EXPECT_TRUE(log.Contains("no screen to show it"));
    EXPECT_EQ(MsgBoxManager::Instance(), nullptr);
}

TEST_F(HubTest, RestartClosesTheConnectionAndBuildsANewHubThatConnectsAgain) {
    Start();
    ConnectAndCheck();
    Client* old = &Hub();
    peer.CloseConnection();
    ASSERT_TRUE(Pump([&] { return BoxesWith(NetError, Lost) == 1; }));

    ASSERT_NE(CurrentBox(), nullptr);
    EXPECT_EQ(CurrentBox()->ShownContent(), Lost);
    ASSERT_TRUE(PressOk());  // the restart action
    EXPECT_EQ(Client::Instance(), nullptr);
    engine->Step(0.0);  // the switch to "Init" takes effect at the end of the frame
    ASSERT_NE(Client::Instance(), nullptr);
    EXPECT_NE(Client::Instance(), old);
    EXPECT_EQ(engine->GetScenes().GetActiveScene().Name, "Init");

    accepted = false;
    const std::size_t boxesBefore = BoxCount();
    ConnectAndCheck();
    EXPECT_EQ(BoxCount(), boxesBefore);
}

TEST_F(HubTest, RestartWhileConnectedClosesTheOldConnectionFirst) {
    Start();
    ConnectAndCheck();
    Restart::ReLoadInitScene(*engine);
    EXPECT_TRUE(peer.SeesClientClose());
    engine->Step(0.0);
    ASSERT_NE(Client::Instance(), nullptr);
}

TEST_F(HubTest, RestartFromACallbackEndsTheOldHubsDrain) {
    Start();
    ConnectAndCheck();
    bool restarted = false, laterRan = false;
    Hub().cmdNotify.RegisterCallBack(protocol::ReqLogin, [&](const Package&) {
        restarted = true;
        Restart::ReLoadInitScene(*engine);
    });
    Hub().cmdNotify.RegisterCallBack(protocol::ReqRoomInfos, [&](const Package&) { laterRan = true; });
    Bytes both = ServerFrame(protocol::ReqLogin, {});
    Bytes rooms = ServerFrame(protocol::ReqRoomInfos, {});
    both.insert(both.end(), rooms.begin(), rooms.end());
    peer.Send(both);
    ASSERT_TRUE(Pump([&] { return restarted; }));
    EXPECT_FALSE(laterRan);
    EXPECT_TRUE(peer.SeesClientClose());
}

}  // namespace
}  // namespace sw

namespace sw::test {
namespace {

// A game server that answers each ping 50 ms of wall time after it read it, while only one
// 20 ms frame of frame clock passes between the ping and the dispatch of its echo. The hub's
// round trip reads the wall time: at least the peer's 50 ms (the frame clock's 20 ms would fail
// that), and at most the wall time from before the frame that wrote the ping to after the echo
// was dispatched (a send time from an earlier ping or from the connect would exceed it). Both
// bounds hold however late a loaded machine wakes; netDelay keeps counting frame clock.
TEST_F(HubTest, RoundTripIsMeasuredOnTheMonotonicClockBesideTheFrameDelay) {
    using WallMs = std::chrono::duration<double, std::milli>;
    Start();
    auto roundStart = std::chrono::steady_clock::now();  // the first ping goes out once the version is checked
    ConnectAndCheck();
    EXPECT_FALSE(Hub().GetRoundTrip()) << "nothing measured before the first echo";
    constexpr auto PeerDelay = std::chrono::milliseconds(50);
    double longestRound = 0;
    for (std::size_t round = 1; round <= 3; ++round) {
        if (round > 1) {
            roundStart = std::chrono::steady_clock::now();
            Advance(0.98);  // the next ping is due a second of frame clock after the last
        }
        auto ping = ReadFrame();
        ASSERT_TRUE(ping);
        ASSERT_EQ(ping->Cmd, protocol::Ping);
        const auto readAt = std::chrono::steady_clock::now();
        Advance(0.02);
        std::this_thread::sleep_until(readAt + PeerDelay);  // the peer's delay, not the test's wait
        peer.Send(ServerFrame(protocol::Ping, ping->Payload));
        ASSERT_TRUE(Pump([&] { return Hub().GetRoundTrip() && Hub().GetRoundTrip()->Samples == round; }));
        const double roundWall = WallMs(std::chrono::steady_clock::now() - roundStart).count();
        longestRound = std::max(longestRound, roundWall);
        EXPECT_EQ(Hub().GetNetDelay(), 20) << "frame clock, round " << round;
        EXPECT_GE(Hub().GetRoundTrip()->LastMs, 45.0) << "round " << round;
        EXPECT_LE(Hub().GetRoundTrip()->LastMs, roundWall) << "round " << round;
    }
    const auto measured = *Hub().GetRoundTrip();
    EXPECT_GE(measured.MinMs, 45.0);
    EXPECT_LE(measured.MinMs, measured.AvgMs);
    EXPECT_LE(measured.AvgMs, measured.MaxMs);
    EXPECT_LE(measured.MaxMs, longestRound);

    // An echo that is not of the last ping measures nothing.
    protocol::PingPong stale;
    stale.set_time(1000);  // the hub's values are below 1000
    peer.Send(ServerFrame(protocol::Ping, Serialized(stale)));
    Advance(0.02);
    ASSERT_TRUE(Pump([&] { return Hub().GetNetDelay() == 40; }));
    EXPECT_EQ(Hub().GetRoundTrip()->Samples, 3u);
}

TEST(NetRoundTripTest, KeepsTheLastValueAndTenSecondsOfSamples) {
    using namespace std::chrono_literals;
    const NetRoundTrip::Clock::time_point start{};
    const struct {
        std::chrono::milliseconds At;  // arrival after start
        std::chrono::milliseconds Rtt;
    } samples[] = {{1000ms, 40ms}, {2000ms, 10ms}, {3000ms, 70ms}, {11500ms, 30ms}};
    NetRoundTrip roundTrip;
    EXPECT_FALSE(roundTrip.Get(start));
    for (const auto& sample : samples) roundTrip.Add(start + sample.At, sample.Rtt);
    const struct {
        std::chrono::milliseconds Now;
        std::size_t Samples;
        double Min, Avg, Max;
    } cases[] = {
        {11500ms, 3, 10, (10 + 70 + 30) / 3.0, 70},  // the first sample is older than ten seconds
        {12500ms, 2, 30, 50, 70},
        {30000ms, 0, 0, 0, 0},  // the window is empty; the last value stays
    };
    for (const auto& c : cases) {
        const auto summary = roundTrip.Get(start + c.Now);
        ASSERT_TRUE(summary);
        EXPECT_DOUBLE_EQ(summary->LastMs, 30) << c.Now.count();
        EXPECT_EQ(summary->Samples, c.Samples) << c.Now.count();
        EXPECT_DOUBLE_EQ(summary->MinMs, c.Min) << c.Now.count();
        EXPECT_DOUBLE_EQ(summary->AvgMs, c.Avg) << c.Now.count();
        EXPECT_DOUBLE_EQ(summary->MaxMs, c.Max) << c.Now.count();
    }
}

// Unpaced frames (--fast) run the frame clock far ahead of the network: the network's time-outs
// then follow the wall clock, so a minute of frame clock passes without giving a request up,
// and a request that is really left unanswered still is, once its seconds of wall time passed.
TEST_F(HubTest, OnTheWallClockTheReplyTimeOutIgnoresTheFrameClockAndStillEnds) {
    settings.WallClockTimeouts = true;
    settings.ReplyTimeout = 3.0;
    Start();
    ConnectAndCheck();
    bool answered = false;
    Hub().cmdNotify.RegisterCallBack(protocol::ReqLogin, [&](const Package&) { answered = true; });
    const auto began = std::chrono::steady_clock::now();
    Hub().Send(Package(protocol::ReqLogin, Bytes{}));
    Advance(60.0, 1.0);  // sixty frames of a second each, back to back
    // Decided by the wall time the frames really took, not by the machine's load.
    const bool withinTimeOut = std::chrono::steady_clock::now() - began < std::chrono::seconds(3);
    if (withinTimeOut) {
        EXPECT_EQ(BoxesWith(NetError, Lost), 0u);
        EXPECT_FALSE(log.Contains("no reply to"));
        // The reply ends the wait; the frame clock is past every deadline it could have had.
        peer.Send(ServerFrame(protocol::ReqLogin, {}));
        ASSERT_TRUE(Pump([&] { return answered; }));
        Advance(30.0, 1.0);
        EXPECT_EQ(BoxesWith(NetError, Lost), 0u);

        // Frames of zero length never move the frame clock: only wall time can end this wait.
        Hub().Send(Package(protocol::ReqRoomInfos, Bytes{}));
    }
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(Pump([&] { return BoxesWith(NetError, Lost) > 0; }));
    if (withinTimeOut) {
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3) - std::chrono::milliseconds(20));
        EXPECT_TRUE(log.Contains("no reply to ReqRoomInfos within 3 s"));
    } else {
        EXPECT_TRUE(log.Contains("no reply to ReqLogin within 3 s"));
    }
}

// Unpaced frames ping once a second of wall time, as a paced client does: on the frame clock a
// run of frames back to back would send one a frame, and the server's flood limit would close
// the connection before the lobby's room list came.
TEST_F(HubTest, OnTheWallClockPingsKeepToOneASecondOfWallTime) {
    settings.WallClockTimeouts = true;
    Start();
    ConnectAndCheck();
    const std::uint64_t before = Hub().GetTraffic().FramesOut;
    const auto began = std::chrono::steady_clock::now();
    Advance(60.0, 1.0);  // sixty frames of a second each, back to back
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::uint64_t pings = Hub().GetTraffic().FramesOut - before;
    // One at once, then one for each whole second of wall time the frames took.
    EXPECT_LE(pings, static_cast<std::uint64_t>(std::floor(wall)) + 1) << "in " << wall << " s of wall time";
    // Frames of zero length never move the frame clock; wall time alone brings the next ping.
    const std::uint64_t sent = Hub().GetTraffic().FramesOut;
    EXPECT_TRUE(Pump([&] { return Hub().GetTraffic().FramesOut > sent; }));
}

}  // namespace
}  // namespace sw::test
