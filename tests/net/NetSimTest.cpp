// The network simulator: its settings' text, the schedule of one link on a clock the test
// steps, and the socket over a real loopback connection (delays bounded from below only: the
// machine's load can only add to them).
#include "net/PackageQueue.h"
#include "net/XNet.h"
#include "platform/tcp/NetSimLink.h"
#include "platform/tcp/NetSimSettings.h"
#include "platform/tcp/NetSimTcpSocket.h"
#include "tests/net/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sw {
namespace {

NetSimSettings Sim(double delay, double jitter = 0, double loss = 0, double kbps = 0, std::uint64_t seed = 1) {
    NetSimSettings s;
    s.DelayMs = delay;
    s.JitterMs = jitter;
    s.Loss = loss;
    s.Kbps = kbps;
    s.Seed = seed;
    return s;
}

TEST(NetSimSettings, ParsesItemsAndNamesWhatIsWrong) {
    struct Case {
        const char* Text;
        double Delay, Jitter, Loss, Kbps;
        const char* Error;  // null: accepted
    };
    const Case cases[] = {
        {"delay=80,jitter=30,loss=0.02,kbps=256", 80, 30, 0.02, 256, nullptr},
        {"kbps=64,delay=200", 200, 0, 0, 64, nullptr},
        {"delay=0", 0, 0, 0, 0, nullptr},
        {"loss=1", 0, 0, 1, 0, nullptr},
        {"delay=12.5,jitter=0.5", 12.5, 0.5, 0, 0, nullptr},
        {"", 0, 0, 0, 0, "empty"},
        {"delay", 0, 0, 0, 0, "'delay' is not key=value"},
        {"delay=80,", 0, 0, 0, 0, "'' is not key=value"},
        {"delay=abc", 0, 0, 0, 0, "'delay=abc': delay is milliseconds"},
        {"delay=", 0, 0, 0, 0, "'delay=': delay is milliseconds"},
        {"delay=80ms", 0, 0, 0, 0, "'delay=80ms'"},
        {"delay=-1", 0, 0, 0, 0, "delay is milliseconds, 0 to 10000"},
        {"delay=10001", 0, 0, 0, 0, "delay is milliseconds, 0 to 10000"},
        {"delay=nan", 0, 0, 0, 0, "delay is milliseconds"},
        {"delay=inf", 0, 0, 0, 0, "delay is milliseconds"},
        {"jitter=-5", 0, 0, 0, 0, "jitter is milliseconds"},
        {"loss=1.5", 0, 0, 0, 0, "loss is a fraction of the frames, 0 to 1"},
        {"loss=2%", 0, 0, 0, 0, "'loss=2%'"},
        {"kbps=0", 0, 0, 0, 0, "kbps is kilobits a second, above 0"},
        {"kbps=-8", 0, 0, 0, 0, "kbps is kilobits a second, above 0"},
        {"delay=80,delay=90", 0, 0, 0, 0, "'delay' is given twice"},
        {"latency=80", 0, 0, 0, 0, "unknown key 'latency' (keys: delay, jitter, loss, kbps)"},
        {"Delay=80", 0, 0, 0, 0, "unknown key 'Delay'"},
        {" delay=80", 0, 0, 0, 0, "unknown key ' delay'"},
    };
    for (const Case& c : cases) {
        const NetSimSettings::Parsed parsed = NetSimSettings::Parse(c.Text);
        if (!c.Error) {
            ASSERT_TRUE(parsed.Settings) << c.Text << ": " << parsed.Error;
            EXPECT_DOUBLE_EQ(parsed.Settings->DelayMs, c.Delay) << c.Text;
            EXPECT_DOUBLE_EQ(parsed.Settings->JitterMs, c.Jitter) << c.Text;
            EXPECT_DOUBLE_EQ(parsed.Settings->Loss, c.Loss) << c.Text;
            EXPECT_DOUBLE_EQ(parsed.Settings->Kbps, c.Kbps) << c.Text;
        } else {
            EXPECT_FALSE(parsed.Settings) << c.Text;
            EXPECT_NE(parsed.Error.find(c.Error), std::string::npos) << c.Text << " gave: " << parsed.Error;
        }
    }
}

TEST(NetSimSettings, DescribesItself) {
    EXPECT_EQ(Sim(80, 30, 0.02, 256, 7).Describe(), "delay 80 ms ±30, loss 2%, 256 kbit/s, seed 7");
    EXPECT_EQ(Sim(200).Describe(), "delay 200 ms, loss 0%, bandwidth unlimited, seed 1");
}

// Every frame of a run through one link: when it entered and when it left.
struct LinkRun {
    std::vector<double> In, Out;
    std::vector<bool> Stalled;
};

LinkRun Through(NetSimLink& link, int frames, double every, std::size_t bytes) {
    LinkRun run;
    for (int i = 0; i < frames; ++i) {
        const double now = i * every;
        const NetSimLink::Passage p = link.Admit(now, bytes);
        run.In.push_back(now);
        run.Out.push_back(p.At);
        run.Stalled.push_back(p.Stalled);
    }
    return run;
}

TEST(NetSimLink, WithoutJitterEveryFrameTakesTheDelayExactly) {
    NetSimLink link(Sim(80), 3);
    const LinkRun run = Through(link, 50, 0.01, 100);
    for (std::size_t i = 0; i < run.In.size(); ++i) EXPECT_NEAR(run.Out[i] - run.In[i], 0.080, 1e-12) << i;
    EXPECT_EQ(link.Stalls(), 0u);
    EXPECT_EQ(link.Frames(), 50u);
}

TEST(NetSimLink, JitterKeepsOrderAndNeverGoesBelowItsBound) {
    // Frames 5 ms apart with up to 30 ms of jitter either way would overtake each other; TCP
    // keeps them in order, so a frame waits for the one ahead.
    struct Case {
        double Delay, Jitter;
    };
    for (const Case c : {Case{80, 30}, Case{200, 30}, Case{10, 30}, Case{0, 50}}) {
        NetSimLink link(Sim(c.Delay, c.Jitter), 11);
        const LinkRun run = Through(link, 2000, 0.005, 120);
        const double least = std::max(0.0, c.Delay - c.Jitter) / 1000.0;
        double spread = 0, most = 0;
        bool waited = false;
        for (std::size_t i = 0; i < run.In.size(); ++i) {
            const double taken = run.Out[i] - run.In[i];
            EXPECT_GE(taken, least - 1e-12) << "delay " << c.Delay << " frame " << i;
            if (i > 0) {
                EXPECT_GE(run.Out[i], run.Out[i - 1]) << "delay " << c.Delay << " frame " << i << " overtook";
                waited = waited || run.Out[i] == run.Out[i - 1];
            }
            spread = std::max(spread, taken - least);
            most = std::max(most, taken);
        }
        EXPECT_TRUE(waited) << "some frame waited for the one ahead (delay " << c.Delay << ")";
        EXPECT_GT(spread, 0.9 * c.Jitter / 1000.0) << "the jitter is used (delay " << c.Delay << ")";
        EXPECT_LE(most, (c.Delay + c.Jitter) / 1000.0 + 1e-12) << "nothing stalls without loss";
    }
}

TEST(NetSimLink, BandwidthPacesFramesByTheirBytes) {
    // 80 kbit/s: 1000 bytes take 0.1 s on the link. Five frames at once leave 0.1 s apart.
    NetSimLink link(Sim(50, 0, 0, 80), 5);
    std::vector<double> out;
    for (int i = 0; i < 5; ++i) out.push_back(link.Admit(0.0, 1000).At);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.1 * (i + 1) + 0.05, 1e-9) << i;
    // An idle link takes a frame at once again; a small frame takes its own share only.
    EXPECT_NEAR(link.Admit(10.0, 100).At, 10.0 + 0.01 + 0.05, 1e-9);
    // A frame sent while the link is still busy waits for it.
    EXPECT_NEAR(link.Admit(10.005, 1000).At, 10.01 + 0.1 + 0.05, 1e-9);
    // Sustained: what leaves over a long run is the bandwidth, not the offered load.
    NetSimLink steady(Sim(0, 0, 0, 256), 5);
    double last = 0;
    for (int i = 0; i < 1000; ++i) last = steady.Admit(i * 0.001, 500).At;  // 4 Mbit/s offered
    EXPECT_NEAR(last, 1000 * 500 * 8 / 256000.0, 1e-6);
}

TEST(NetSimLink, AStallHoldsItsFrameAndTheFramesBehindIt) {
    // Every frame lost once: each takes the delay, the time-out floor and the delay again.
    NetSimLink always(Sim(80, 0, 1), 2);
    const NetSimLink::Passage p = always.Admit(1.0, 50);
    EXPECT_TRUE(p.Stalled);
    EXPECT_NEAR(p.At, 1.0 + 0.080 + 0.200 + 0.080, 1e-12);

    NetSimLink link(Sim(80, 0, 0.05), 9);
    const LinkRun run = Through(link, 4000, 0.01, 80);
    int stalls = 0, heldBehind = 0;
    for (std::size_t i = 0; i < run.In.size(); ++i) {
        if (!run.Stalled[i]) continue;
        ++stalls;
        EXPECT_GE(run.Out[i] - run.In[i], 0.080 + 0.280 - 1e-12) << i;
        // The frames that entered during the stall come out with it, not before.
        for (std::size_t j = i + 1; j < run.In.size() && run.In[j] + 0.080 < run.Out[i]; ++j) {
            EXPECT_GE(run.Out[j], run.Out[i]) << "frame " << j << " passed the stalled frame " << i;
            ++heldBehind;
        }
    }
    EXPECT_EQ(static_cast<std::uint64_t>(stalls), link.Stalls());
    EXPECT_GT(stalls, 4000 * 0.05 * 0.7);
    EXPECT_LT(stalls, 4000 * 0.05 * 1.3);
    EXPECT_GT(heldBehind, stalls * 20) << "a stall of 0.28 s holds the ~28 frames sent during it";
}

TEST(NetSimLink, TheSameSeedGivesTheSameScheduleAndAnotherSeedAnother) {
    const NetSimSettings settings = Sim(80, 30, 0.05, 256);
    NetSimLink a(settings, 42), b(settings, 42), c(settings, 43);
    const LinkRun ra = Through(a, 500, 0.007, 300), rb = Through(b, 500, 0.007, 300), rc = Through(c, 500, 0.007, 300);
    EXPECT_EQ(ra.Out, rb.Out);
    EXPECT_EQ(ra.Stalled, rb.Stalled);
    EXPECT_NE(ra.Out, rc.Out);
    // The streams of one seed's links and connections differ from each other.
    EXPECT_NE(NetSimSettings::StreamSeed(7, 1), NetSimSettings::StreamSeed(7, 2));
    EXPECT_NE(NetSimSettings::StreamSeed(7, 1), NetSimSettings::StreamSeed(8, 1));
    EXPECT_EQ(NetSimSettings::StreamSeed(7, 1), NetSimSettings::StreamSeed(7, 1));
}

TEST(NetSimLink, TheEndOfTheStreamFollowsTheFramesAheadOfIt) {
    NetSimLink link(Sim(100, 0, 1), 1);
    const double stalled = link.Admit(0.0, 10).At;  // 0.1 + 0.3
    EXPECT_NEAR(link.Follow(0.01), stalled, 1e-12);
    EXPECT_NEAR(link.Follow(5.0), 5.1, 1e-12);
}

// The socket over a real loopback connection, under the transport.
using test::LoopbackPeer;
using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> ClientFrame(std::uint8_t tag) { return {7, 0, 0, 0, 0xC8, 0, tag}; }

TEST(NetSimTcpSocket, HoldsFramesBothWaysInOrderForAtLeastTheDelay) {
    LoopbackPeer peer;
    PackageQueue queue;
    auto monitor = std::make_shared<NetSimMonitor>(Sim(60, 20, 0, 0, 5));
    XNet net(queue, CreateNetSimTcpSocket(monitor));
    const auto connectStart = Clock::now();
    net.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(test::WaitUntil([&] { return queue.Size() > 0; }));
    const auto connected = Clock::now();
    auto notice = queue.TryPop();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->GetCmd(), protocol::Connect);
    EXPECT_EQ(notice->GetData(), std::vector<std::uint8_t>{1});
    EXPECT_GE(connected - connectStart, std::chrono::milliseconds(120)) << "the handshake is a round trip";

    // Out: ten frames written at once reach the peer in order, none before 40 ms.
    const auto sent = Clock::now();
    for (std::uint8_t i = 0; i < 10; ++i) net.Send(ClientFrame(i));
    auto first = peer.Read(7);
    const auto arrived = Clock::now();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, ClientFrame(0));
    EXPECT_GE(arrived - sent, std::chrono::milliseconds(40));
    for (std::uint8_t i = 1; i < 10; ++i) {
        auto frame = peer.Read(7);
        ASSERT_TRUE(frame) << int(i);
        EXPECT_EQ(*frame, ClientFrame(i));
    }
    EXPECT_EQ(monitor->FramesOut.load(), 10u);

    // In: frames the peer sends come out of the transport in order, none before 40 ms; the
    // peer's close comes after them.
    const auto peerSent = Clock::now();
    std::vector<std::uint8_t> burst;
    for (std::uint8_t i = 0; i < 20; ++i) {
        const auto frame = test::ServerFrame(protocol::Ping, {i, static_cast<std::uint8_t>(i * 3)});
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    peer.Send(burst);
    peer.CloseConnection();
    std::vector<Package> got;
    ASSERT_TRUE(test::WaitUntil([&] {
        while (auto pkg = queue.TryPop()) got.push_back(std::move(*pkg));
        return !got.empty() && got.back().GetCmd() == protocol::Disconnect;
    }));
    ASSERT_EQ(got.size(), 21u);
    for (std::uint8_t i = 0; i < 20; ++i) {
        EXPECT_EQ(got[i].GetCmd(), protocol::Ping);
        EXPECT_EQ(got[i].GetData(), (std::vector<std::uint8_t>{i, static_cast<std::uint8_t>(i * 3)}));
        EXPECT_GE(got[i].ReceivedAt() - peerSent, std::chrono::milliseconds(40)) << int(i);
        if (i > 0) {
            EXPECT_GE(got[i].ReceivedAt(), got[i - 1].ReceivedAt());
        }
    }
    EXPECT_EQ(monitor->FramesIn.load(), 20u);
    EXPECT_EQ(monitor->HeldIn.load(), 0u);
    EXPECT_EQ(monitor->HeldOut.load(), 0u);
}

TEST(NetSimTcpSocket, ABadLengthStillReachesTheTransport) {
    // The simulator cuts frames only to time them; a length it cannot cut passes on, delayed,
    // and the transport closes on it as it would without the simulator.
    LoopbackPeer peer;
    PackageQueue queue;
    XNet net(queue, CreateNetSimTcpSocket(std::make_shared<NetSimMonitor>(Sim(20))));
    net.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(test::WaitUntil([&] { return queue.Size() > 0; }));
    queue.TryPop();
    peer.Send({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    ASSERT_TRUE(test::WaitUntil([&] { return queue.Size() > 0; }));
    auto notice = queue.TryPop();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->GetCmd(), protocol::Disconnect);
}

TEST(NetSimTcpSocket, ClosingWithFramesHeldReportsThemNotSentAndEndsCleanly) {
    LoopbackPeer peer;
    auto monitor = std::make_shared<NetSimMonitor>(Sim(5000));
    auto socket = CreateNetSimTcpSocket(monitor);
    std::atomic<int> connects{0};
    socket->Connect("127.0.0.1", static_cast<std::uint16_t>(peer.Port()), [&](const TcpResult&) { ++connects; });
    ASSERT_TRUE(peer.Accept());
    std::atomic<int> aborted{0};
    for (int i = 0; i < 3; ++i) {
        socket->Write(ClientFrame(1), [&](const TcpResult& r) {
            if (r.Status == ETcpStatus::Aborted) ++aborted;
        });
    }
    ASSERT_TRUE(test::WaitUntil([&] { return monitor->HeldOut.load() == 3; }));
    socket->Close();
    ASSERT_TRUE(test::WaitUntil([&] { return aborted.load() == 3 && connects.load() == 1; }))
        << "the held frames and the connect still under way end as aborted";
    socket.reset();
    EXPECT_FALSE(peer.Read(1)) << "nothing went out";
}

TEST(NetSimTcpSocket, HoldsAtMostAMegabyteOfInputUntilTheOwnerReads) {
    // The owner reads nothing at first: the simulator takes what arrives up to its cap and then
    // stops reading the real socket, so the peer's bytes back up in the kernel, not in memory.
    LoopbackPeer peer;
    auto monitor = std::make_shared<NetSimMonitor>(Sim(1));
    auto socket = CreateNetSimTcpSocket(monitor);
    std::atomic<bool> connected{false};
    socket->Connect("127.0.0.1", static_cast<std::uint16_t>(peer.Port()),
                    [&](const TcpResult& r) { connected = r.Status == ETcpStatus::Ok; });
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(test::WaitUntil([&] { return connected.load(); }));

    constexpr std::size_t Frames = 1500;
    const auto frame = test::ServerFrame(protocol::Ping, std::vector<std::uint8_t>(2000, 0x5A));
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < Frames; ++i) all.insert(all.end(), frame.begin(), frame.end());
    std::thread sender([&] {
        try {
            peer.Send(all);
        } catch (const std::exception&) {  // the client went first: the test has failed already
        }
    });
    // Until the count stops growing.
    std::uint64_t held = 0;
    for (int still = 0; still < 30 && held < Frames;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::uint64_t now = monitor->HeldIn.load();
        still = now == held ? still + 1 : 0;
        held = now;
    }
    const std::size_t cap = (std::size_t{1} << 20) + 8192;
    EXPECT_LE(held * frame.size(), cap + frame.size()) << held << " frames held";
    EXPECT_GE(held * frame.size(), cap / 2) << "it took input up to near its cap";

    // Reading now takes everything, in order, and the reads of the real socket resume.
    std::mutex lock;
    std::vector<std::uint8_t> got;
    std::array<std::uint8_t, 4096> into{};
    std::function<void(const TcpResult&)> onRead = [&](const TcpResult& r) {
        if (r.Status != ETcpStatus::Ok) return;
        std::size_t size = 0;
        {
            std::lock_guard guard(lock);
            got.insert(got.end(), into.begin(), into.begin() + static_cast<std::ptrdiff_t>(r.Bytes));
            size = got.size();
        }
        if (size < all.size()) socket->ReadSome(into, onRead);
    };
    socket->ReadSome(into, onRead);
    const bool whole = test::WaitUntil([&] {
        std::lock_guard guard(lock);
        return got.size() == all.size();
    }, 20000);
    if (!whole) socket->Close();  // lets the sender go
    sender.join();
    ASSERT_TRUE(whole);
    socket.reset();  // not under the lock: a completion that is running holds the socket's lock and wants ours
    std::lock_guard guard(lock);
    EXPECT_EQ(got, all);
}

}  // namespace
}  // namespace sw
