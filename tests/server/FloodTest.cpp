// Floods on the game server, on the idle clock stepped by the test: a flooder's frames beyond
// its budget are dropped and it is then closed while another client is still answered;
// log lines about one connection stop after a few; registrations stop at their limits.
#include "tests/server/ServerFixture.h"

#include "server/ServerFrame.h"

#include "platform/core/Log.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sw::test {
namespace {

class FloodTest : public ServerFixture {
protected:
    FloodTest() {
        settings.Idle.CheckPeriod = std::chrono::hours(1);
        settings.Idle.Clock = [this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load()));
        };
    }
    void At(double seconds) { nowMs = static_cast<long long>(seconds * 1000.0); }

    static std::vector<std::uint8_t> PingFrame(std::int64_t time) {
        protocol::PingPong ping;
        ping.set_time(time);
        const std::string bytes = ping.SerializeAsString();
        return ServerFrame::BuildClientFrame(
            protocol::Ping, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // Waits (bounded) until `holds` is true: what the server's thread does after a reply.
    template <typename Predicate>
    static bool Eventually(Predicate holds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!holds()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    bool DroppedReach(std::uint64_t count) {
        return Eventually([&] { return Server().DroppedFrames() >= count; });
    }

    std::atomic<long long> nowMs{0};
};

TEST_F(FloodTest, AFlooderIsDroppedThenClosedWhileAnotherClientIsAnswered) {
    settings.Flood.Frames = {10, 20};  // twenty at once, ten a second
    settings.Flood.MaxDrops = 30;
    settings.Flood.DropWindow = std::chrono::seconds(10);
    StartServer();
    LogCapture log;
    auto bystander = Connect();
    auto flooder = Connect();  // its version check took one frame of twenty

    // 19 pings are answered, the 30 behind them in the same write are dropped.
    std::vector<std::uint8_t> flood;
    for (std::int64_t time = 1; time <= 49; ++time) {
        const auto frame = PingFrame(time);
        flood.insert(flood.end(), frame.begin(), frame.end());
    }
    flooder->SendRaw(flood);
    for (std::int64_t time = 1; time <= 19; ++time) {
        const auto echo = flooder->ReceiveCmd(protocol::Ping);
        ASSERT_TRUE(echo);
        ASSERT_EQ(echo->As<protocol::PingPong>().time(), time);
    }
    ASSERT_TRUE(DroppedReach(30));
    EXPECT_TRUE(bystander->Barrier().empty()) << "the other client is answered";

    // A tenth of a second earns one frame: the next echo is of the ping sent now, so none of
    // the dropped ones was handled.
    At(0.1);
    flooder->SendRaw(PingFrame(500));
    const auto earned = flooder->ReceiveCmd(protocol::Ping);
    ASSERT_TRUE(earned);
    EXPECT_EQ(earned->As<protocol::PingPong>().time(), 500);
    // More than 30 dropped in this window; it is judged once it is over.
    flooder->SendRaw(PingFrame(501));
    ASSERT_TRUE(DroppedReach(31));
    EXPECT_FALSE(log.Contains("over its frame budget"));

    // Ten seconds on, a full budget of 20 is handled (the echoes still queued go with the
    // connection), and the first drop after it closes the connection, with one line.
    At(10);
    std::vector<std::uint8_t> more;
    for (std::int64_t time = 600; time <= 620; ++time) {
        const auto frame = PingFrame(time);
        more.insert(more.end(), frame.begin(), frame.end());
    }
    flooder->SendRaw(more);
    while (auto frame = flooder->Receive()) {
    }
    EXPECT_FALSE(flooder->Receive()) << "closed";
    ASSERT_TRUE(Eventually([&] { return log.Contains("over its frame budget"); }));  // logged after the close
    EXPECT_EQ(log.CountContaining(
                  "over its frame budget: more than 30 frames dropped within 10 s (32 dropped in all)"),
              1u);
    EXPECT_EQ(Server().DroppedFrames(), 32u);
    EXPECT_TRUE(bystander->Barrier().empty());
    auto next = Connect();
    EXPECT_TRUE(next->Barrier().empty()) << "the flooder's address may come back, with a new budget";
}

TEST_F(FloodTest, DropsSpreadOverTimeCloseNothing) {
    settings.Flood.Frames = {1, 2};
    settings.Flood.MaxDrops = 2;
    settings.Flood.DropWindow = std::chrono::seconds(1);
    StartServer();
    auto peer = Connect();  // one frame of two
    std::uint64_t dropped = 0;
    // Each second: one frame earned and answered, two more dropped; never three in one window.
    for (int second = 0; second < 5; ++second) {
        At(second);
        for (std::int64_t time : {3 * second + 1, 3 * second + 2, 3 * second + 3}) {
            peer->SendRaw(PingFrame(time));
        }
        const auto echo = peer->ReceiveCmd(protocol::Ping);
        ASSERT_TRUE(echo) << "second " << second;
        EXPECT_EQ(echo->As<protocol::PingPong>().time(), 3 * second + 1);
        dropped += 2;
        ASSERT_TRUE(DroppedReach(dropped));
    }
    EXPECT_TRUE(peer->IsConnected());
    At(10);
    EXPECT_TRUE(peer->Barrier().empty());
}

TEST_F(FloodTest, LogLinesAboutOneConnectionStopAfterEight) {
    StartServer();
    LogCapture log;
    auto noisy = Connect();
    const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 20; ++i) {
        noisy->SendRaw(ServerFrame::BuildClientFrame(protocol::ReqLogin, garbage));
        noisy->SendEmpty(protocol::ReqRoomInfos);  // before login: a refusal
        noisy->SendRaw(ServerFrame::BuildClientFrame(protocol::IntoRoom, garbage));
    }
    noisy->Barrier();
    EXPECT_EQ(log.CountContaining("does not parse") + log.CountContaining("before login, ignored"), 8u);
    EXPECT_EQ(log.CountContaining("further lines of this connection are not logged"), 1u);
    EXPECT_TRUE(log.Contains("payload of ReqLogin does not parse as gatemsg.RequestLogin (connection "));

    // Another connection has its own eight.
    auto other = Connect();
    other->SendRaw(ServerFrame::BuildClientFrame(protocol::ReqLogin, garbage));
    other->Barrier();
    EXPECT_EQ(log.CountContaining("payload of ReqLogin does not parse"), 4u);
}

TEST_F(FloodTest, RegistrationsStopAtTheLimitsOfTheConnectionAndOfTheAddress) {
    settings.Flood.RegistrationsPerConnection = RateLimit::Per(3, 96);  // then one every 32 s
    settings.Flood.RegistrationsPerAddress = RateLimit::Per(5, 80);     // then one every 16 s
    StartServer();
    LogCapture log;
    int name = 0;
    std::vector<std::string> cookies;
    const auto registers = [&](TestPeer& peer) {
        const auto reply = Register(peer, "名" + std::to_string(name++));
        EXPECT_EQ(reply.cookie().empty(), reply.error() != gatemsg::NonErr) << "a refusal carries no cookie";
        if (reply.error() == gatemsg::NonErr) cookies.push_back(reply.cookie());
        return reply.error() == gatemsg::NonErr;
    };
    auto first = Connect();
    auto second = Connect();
    auto third = Connect();
    const struct {
        TestPeer* Peer;
        double Time;
        bool Registered;
        const char* Why;
    } steps[] = {
        {first.get(), 0, true, "1st of the connection and of the address"},
        {first.get(), 0, true, "2nd"},
        {first.get(), 0, true, "3rd of the connection"},
        {first.get(), 0, false, "4th of the connection"},
        {second.get(), 0, true, "4th of the address"},
        {second.get(), 0, true, "5th of the address"},
        {second.get(), 0, false, "6th of the address"},
        {third.get(), 8, false, "the address has earned half of one"},
        {third.get(), 16, true, "the address earned one"},
        {third.get(), 16, false, "and spent it"},
        {first.get(), 32, true, "the first connection and the address earned one each"},
    };
    for (const auto& s : steps) {
        At(s.Time);
        EXPECT_EQ(registers(*s.Peer), s.Registered) << s.Why << " (at " << s.Time << " s)";
    }
    EXPECT_EQ(log.CountContaining("registration refused: too many on this connection"), 1u);
    EXPECT_EQ(log.CountContaining("refused: too many from this address"), 2u)
        << "one line per run of refusals";
    // Logging in is not limited: every account made can log in on a connection at its limit.
    ASSERT_EQ(cookies.size(), 7u);
    for (const auto& cookie : cookies) {
        EXPECT_TRUE(Login(*third, cookie).state());
    }
}

}  // namespace
}  // namespace sw::test
