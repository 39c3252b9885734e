// The HTTP gate under slow and numerous clients and floods of reports, on real loopback
// sockets: the gate's connections (GateListener: request deadlines, the bounded queue, the
// caps per address), the limit on error reports per address and the cap of the report log.
// Peers come from chosen loopback addresses (127.x.y.z are all this machine's), so the gate
// sees the addresses a case needs. Deadlines are real time: where one is the point of a case
// it is tiny, and no case asserts how long anything took.
#include "tests/server/ServerFixture.h"

#include "server/BugLog.h"
#include "server/GateListener.h"

#include "platform/core/Log.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace sw::test {
namespace {

// One HTTP connection written by hand from the loopback address `from`.
class RawHttp {
public:
    RawHttp(const std::string& from, std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            Close();
        }
    }
    ~RawHttp() { Close(); }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    bool Connected() const { return fd >= 0; }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void Send(std::string_view text) {
        std::size_t sent = 0;
        while (fd >= 0 && sent < text.size()) {
            const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // closed by the server: the answer tells
            sent += static_cast<std::size_t>(n);
        }
    }
    // True when the server has written something (or closed) within `waitMs`.
    bool Answered(int waitMs) const {
        pollfd wait{fd, POLLIN, 0};
        return ::poll(&wait, 1, waitMs) > 0;
    }
    // Everything the server writes until it closes; nullopt when it does not close in time.
    std::optional<std::string> ReadToClose(int waitMs = 20000) {
        std::string all;
        char chunk[4096];
        for (;;) {
            if (!Answered(waitMs)) return std::nullopt;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return all;
            all.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The answer's status, 0 when the server closed without one, nullopt when it did not close.
    std::optional<int> Status(int waitMs = 20000) {
        const auto answer = ReadToClose(waitMs);
        if (!answer) return std::nullopt;
        int status = 0;
        std::istringstream(answer->substr(0, answer->find('\r'))).ignore(9) >> status;
        return answer->rfind("HTTP/1.1 ", 0) == 0 ? status : 0;
    }

private:
    int fd = -1;
};

constexpr const char* VersionQueryLine = "GET /gate?game=shorewild&ver=1.0 HTTP/1.1\r\n";

std::string FormPost(const std::string& body) {
    return "POST /api/bugs.php HTTP/1.1\r\nHost: gate\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Waits (bounded) until `holds` is true; false when it never was.
template <typename Predicate>
bool Eventually(Predicate holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

class HttpGuardTest : public ServerFixture {
protected:
    // The version query of a normal client from 127.0.0.1: true when it was answered with the
    // game server's address.
    bool VersionQueryAnswered() {
        httplib::Client client("127.0.0.1", Server().HttpPort());
        client.set_connection_timeout(30);
        client.set_read_timeout(30);
        const auto reply = client.Get("/gate?game=shorewild&ver=1.0");
        return reply && reply->status == 200 && !reply->body.empty();
    }
    httplib::Result Report(const std::string& text) {
        httplib::Client client("127.0.0.1", Server().HttpPort());
        client.set_read_timeout(30);
        return client.Post("/api/bugs.php", httplib::Params{{"game", "tilefuse"}, {"wlog", text}});
    }
    std::vector<std::string> BugLogLines(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(HttpGuardTest, SlowConnectionsOfOneAddressLeaveTheVersionQueryAnswered) {
    settings.Gate.RequestDeadline = std::chrono::seconds(120);  // not the point here
    StartServer();
    // A hundred connections from one address that never finish their headers: half stop after
    // the request line, half after one header line.
    std::vector<std::unique_ptr<RawHttp>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawHttp>("127.0.0.2", Server().HttpPort()));
        ASSERT_TRUE(slow.back()->Connected());
        slow.back()->Send(VersionQueryLine);
        if (i % 2 == 1) slow.back()->Send("Host: gate\r\n");
    }
    EXPECT_TRUE(VersionQueryAnswered());
    // They trickle on, a header line each, and the gate still answers others.
    for (auto& connection : slow) connection->Send("X-Slow: 1\r\n");
    EXPECT_TRUE(VersionQueryAnswered());
    // Those that waited for a worker were never refused: once each finishes, each is answered.
    for (auto& connection : slow) connection->Send("\r\n");
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_EQ(slow[i]->Status(), 200) << "connection " << i;
    }
}

TEST_F(HttpGuardTest, SlowConnectionsOfManyAddressesAreCutAtTheirDeadline) {
    settings.Gate.RequestDeadline = std::chrono::milliseconds(100);
    StartServer();
    // More slow connections than workers, each from an address of its own, so no cap per
    // address holds them back: the deadline frees the workers.
    std::vector<std::unique_ptr<RawHttp>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<RawHttp>("127.0.1." + std::to_string(i + 1), Server().HttpPort()));
        ASSERT_TRUE(slow.back()->Connected());
        slow.back()->Send(VersionQueryLine);
    }
    EXPECT_TRUE(VersionQueryAnswered());
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_EQ(slow[i]->Status(), 408) << "connection " << i;
    }
}

TEST_F(HttpGuardTest, ErrorReportsBeyondTheLimitOfAnAddressAreAnswered429) {
    std::atomic<long long> nowMs{0};
    settings.Gate.ErrorReports = RateLimit::Per(3, 60);  // then one every 20 s
    settings.Gate.Clock = [&nowMs] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load()));
    };
    StartServer();
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        const auto posted = Report("report " + std::to_string(i));
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, 200) << i;
    }
    for (int i = 0; i < 3; ++i) {
        const auto refused = Report("one too many");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 429);
    }
    EXPECT_EQ(log.CountContaining("error reports from 127.0.0.1 refused: too many from this address"), 1u);
    // Another address has its own limit.
    RawHttp other("127.0.0.2", Server().HttpPort());
    other.Send(FormPost("game=tilefuse&wlog=elsewhere"));
    EXPECT_EQ(other.Status(), 200);
    nowMs = 20'000;
    const auto earned = Report("after a while");
    ASSERT_TRUE(earned);
    EXPECT_EQ(earned->status, 200);

    const auto lines = BugLogLines(settings.BugLogPath);
    ASSERT_EQ(lines.size(), 5u) << "refused reports are not stored";
    EXPECT_EQ(nlohmann::json::parse(lines[3])["peer"], "127.0.0.2");
    EXPECT_EQ(nlohmann::json::parse(lines[4])["wlog"], "after a while");
}

TEST_F(HttpGuardTest, TheReportLogMovesAsideAtItsCap) {
    const std::uintmax_t cap = 1000;
    settings.Gate.BugLogMaxBytes = cap;
    StartServer();
    BugLog direct(settings.BugLogPath, cap);
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int rotations = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string before = read(settings.BugLogPath);
        const std::string text = "report " + std::to_string(i) + " " +
                                 std::string(static_cast<std::size_t>(150 + 40 * (i % 4)), 'x');
        if (i % 3 == 0) {
            const auto posted = Report(text);  // through the gate: the same log, the same cap
            ASSERT_TRUE(posted);
            ASSERT_EQ(posted->status, 200);
        } else {
            ASSERT_TRUE(direct.Append("local", "tilefuse", text));
        }
        const std::string after = read(settings.BugLogPath);
        ASSERT_LE(after.size(), cap) << "report " << i;
        ASSERT_NE(after.find(text), std::string::npos) << "the newest report is in the log";
        if (after.rfind(before, 0) == 0 && after.size() > before.size()) {
            EXPECT_EQ(
                std::count(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end(), '\n'), 1);
            continue;
        }
        // Moved aside: the full log is the .1 file now, and the new one holds this report only.
        ++rotations;
        EXPECT_GT(before.size() + after.size(), cap) << "report " << i;
        EXPECT_EQ(read(direct.RotatedFile()), before) << "report " << i;
        EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << "report " << i;
    }
    EXPECT_GE(rotations, 2);
    EXPECT_EQ(std::filesystem::status(direct.RotatedFile()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A report larger than the cap begins a file of its own, and is kept whole.
    ASSERT_TRUE(direct.Append("local", "tilefuse", std::string(BugLog::MaxReportBytes, 'z')));
    const auto lines = BugLogLines(settings.BugLogPath);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["wlog"].get<std::string>().size(), BugLog::MaxReportBytes);
    // Without a cap the log only grows.
    BugLog uncapped(dir / "uncapped.log");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(uncapped.Append("local", "tilefuse", std::string(500, 'u')));
    EXPECT_EQ(BugLogLines(dir / "uncapped.log").size(), 20u);
    EXPECT_FALSE(std::filesystem::exists(dir / "uncapped.log.1"));
}

// The listener on its own, with one route, so the cases can see its queue.
class GateListenerTest : public ::testing::Test {
protected:
    void Open() {
        listener = std::make_unique<GateListener>(limits);
        listener->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hi", "text/plain");
        });
        const auto bound = listener->Open("127.0.0.1", 0);
        ASSERT_TRUE(bound);
        port = *bound;
        ASSERT_TRUE(listener->Run());
    }
    void TearDown() override {
        if (listener) listener->Close();
    }
    // A connection from `from` that has sent its request line and no more.
    std::unique_ptr<RawHttp> Slow(const std::string& from) {
        auto connection = std::make_unique<RawHttp>(from, port);
        EXPECT_TRUE(connection->Connected());
        connection->Send("GET /hello HTTP/1.1\r\n");
        return connection;
    }
    std::optional<int> Hello(const std::string& from) {
        RawHttp connection(from, port);
        connection.Send("GET /hello HTTP/1.1\r\nHost: gate\r\n\r\n");
        return connection.Status();
    }

    GateLimits limits;
    std::unique_ptr<GateListener> listener;
    std::uint16_t port = 0;
};

TEST_F(GateListenerTest, OneAddressHoldsOnlyItsWorkersAndAFullQueueIsAnswered503) {
    limits.Workers = 2;
    limits.WorkersPerAddress = 1;
    limits.MaxQueued = 2;
    limits.RequestDeadline = std::chrono::seconds(120);
    Open();
    auto a1 = Slow("127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return listener->Serving() == 1; }));
    auto a2 = Slow("127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return listener->Waiting() == 1; })) << "its address has its one worker";
    EXPECT_EQ(Hello("127.0.0.3"), 200) << "the other worker serves another address";
    auto a3 = Slow("127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return listener->Waiting() == 2; }));
    EXPECT_EQ(Hello("127.0.0.4"), 503) << "the queue is full";
    EXPECT_EQ(listener->Refused(), 1u);
    // As each finishes, the next of its address is served.
    for (RawHttp* waiting : {a1.get(), a2.get(), a3.get()}) {
        waiting->Send("Host: gate\r\n\r\n");
        EXPECT_EQ(waiting->Status(), 200);
    }
    EXPECT_EQ(Hello("127.0.0.4"), 200);
}

TEST_F(GateListenerTest, AnAddressBeyondItsConnectionsIsAnswered429) {
    limits.ConnectionsPerAddress = 3;
    limits.RequestDeadline = std::chrono::seconds(120);
    Open();
    std::vector<std::unique_ptr<RawHttp>> held;
    for (int i = 0; i < 3; ++i) held.push_back(Slow("127.0.0.2"));
    ASSERT_TRUE(Eventually([&] { return listener->Serving() == 3; }));
    EXPECT_EQ(Hello("127.0.0.2"), 429);
    EXPECT_EQ(Hello("127.0.0.3"), 200);
    // One of them leaves: the address has room for one more.
    held[0]->Close();
    ASSERT_TRUE(Eventually([&] { return listener->Serving() == 2; }));
    EXPECT_EQ(Hello("127.0.0.2"), 200);
}

TEST_F(GateListenerTest, ADeadlineCutsTrickledHeadersAndTooManyBytesCloseTheConnection) {
    limits.RequestDeadline = std::chrono::milliseconds(50);
    limits.MaxRequestBytes = 4096;
    Open();
    // A header line whenever no answer came for a moment: the deadline is for the whole
    // request, so trickling does not stretch it.
    auto trickle = Slow("127.0.0.2");
    for (int i = 0; i < 10000 && !trickle->Answered(10); ++i) trickle->Send("X-Slow: 1\r\n");
    EXPECT_EQ(trickle->Status(), 408);
    auto silent = Slow("127.0.0.3");
    EXPECT_EQ(silent->Status(), 408);
    EXPECT_EQ(listener->TimedOut(), 2u);

    limits.RequestDeadline = std::chrono::seconds(120);
    listener->Close();
    Open();
    RawHttp flood("127.0.0.4", port);
    flood.Send(std::string("GET /hello HTTP/1.1\r\n") + std::string(3000, 'h') + ": 1\r\n" +
               std::string(3000, 'i') + ": 1\r\n\r\n");
    EXPECT_EQ(flood.Status(), 0) << "closed without an answer";
    EXPECT_EQ(Hello("127.0.0.4"), 200);
}

TEST_F(GateListenerTest, CloseCutsTheConnectionsBeingReadAndThoseWaiting) {
    limits.Workers = 1;
    limits.RequestDeadline = std::chrono::seconds(120);
    Open();
    auto reading = Slow("127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return listener->Serving() == 1; }));
    auto waiting = Slow("127.0.0.3");
    ASSERT_TRUE(Eventually([&] { return listener->Waiting() == 1; }));
    listener->Close();
    EXPECT_TRUE(reading->ReadToClose());
    EXPECT_TRUE(waiting->ReadToClose());
    listener->Close();  // twice is harmless
}

}  // namespace
}  // namespace sw::test
