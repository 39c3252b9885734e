// The server's side of the network simulator (ServerSettings::NetSim): every connection's
// frames both ways are held for the delay, keep their order through the commands that wait for
// the database, and a stalled stream holds what follows it. Wall-clock bounds from below only:
// the machine's load can only add to them.
#include "tests/server/ServerFixture.h"

#include "server/ServerFrame.h"

#include <chrono>

namespace sw::test {
namespace {

using Clock = std::chrono::steady_clock;

class NetSimSessionTest : public ServerFixture {
protected:
    void Start(double delayMs, double loss = 0) {
        NetSimSettings sim;
        sim.DelayMs = delayMs;
        sim.Loss = loss;
        sim.Seed = 3;
        settings.NetSim = sim;
        StartServer();
    }
};

TEST_F(NetSimSessionTest, RepliesComeInOrderAfterTheDelayBothWays) {
    Start(60);
    const auto sent = Clock::now();
    auto peer = Connect();  // the version check's reply
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(120)) << "60 ms in and 60 ms out";

    // A registration (it waits for the database, holding the commands behind it), a login and
    // pings, all in one go: the replies keep that order.
    gatemsg::RequestRegister request;
    request.set_rolename("迟到");
    request.set_deviceid("device-late");
    peer->Send(protocol::ReqRegister, request);
    for (int i = 0; i < 5; ++i) {
        protocol::PingPong ping;
        ping.set_time(i);
        peer->Send(protocol::Ping, ping);
    }
    const auto burstSent = Clock::now();
    const auto first = peer->Receive();
    ASSERT_TRUE(first);
    EXPECT_GE(Clock::now() - burstSent, std::chrono::milliseconds(120));
    EXPECT_EQ(first->Cmd, protocol::ReqRegister);
    EXPECT_EQ(first->As<gatemsg::ResponseRegister>().error(), gatemsg::NonErr);
    for (int i = 0; i < 5; ++i) {
        const auto echo = peer->Receive();
        ASSERT_TRUE(echo) << i;
        ASSERT_EQ(echo->Cmd, protocol::Ping) << i;
        EXPECT_EQ(echo->As<protocol::PingPong>().time(), i);
    }
}

TEST_F(NetSimSessionTest, EveryFrameStalledStillArrivesInOrder) {
    // Every frame lost once each way: 20 + 200 + 20 ms in, as much out.
    Start(20, 1.0);
    const auto sent = Clock::now();
    auto peer = Connect();
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(480));
    for (int i = 0; i < 20; ++i) {
        protocol::PingPong ping;
        ping.set_time(100 + i);
        peer->Send(protocol::Ping, ping);
    }
    for (int i = 0; i < 20; ++i) {
        const auto echo = peer->ReceiveCmd(protocol::Ping);
        ASSERT_TRUE(echo) << i;
        EXPECT_EQ(echo->As<protocol::PingPong>().time(), 100 + i);
    }
}

TEST_F(NetSimSessionTest, ABadLengthClosesTheConnectionOnceItHasCrossed) {
    Start(40);
    auto peer = Connect();
    protocol::PingPong ping;
    ping.set_time(7);
    const auto frame = ServerFrame::BuildClientFrame(protocol::Ping, std::vector<std::uint8_t>{});
    std::vector<std::uint8_t> stream(frame.begin(), frame.end());
    const std::vector<std::uint8_t> bad = {0x05, 0x08, 0, 0};  // a body of 2049 bytes
    stream.insert(stream.end(), bad.begin(), bad.end());
    const auto sent = Clock::now();
    peer->SendRaw(stream);
    EXPECT_TRUE(peer->WaitClosed());
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(40)) << "the close comes behind the frame before it";
    // The server never answers the connection again, and still serves a new one.
    auto next = Connect();
    next->Send(protocol::Ping, ping);
    const auto echo = next->ReceiveCmd(protocol::Ping);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->As<protocol::PingPong>().time(), 7);
}

}  // namespace
}  // namespace sw::test
