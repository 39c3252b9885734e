// The HTTP gate over real HTTP: discovery, the version query with its maintenance and
// new-version answers, and error reports. Replies are Base64 text of a JSON object.
#include "tests/server/ServerFixture.h"

#include "server/BugLog.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <cstdlib>
#include <functional>
#include <fstream>

namespace sw::test {
namespace {

// Exercises the server's HTTP side with real requests and checks status codes, decoded bodies and
// the files that error reports leave on disk. A test first changes `settings`, then starts the
// server, and only afterwards asks it for its ports, since those are known once it runs. The port
// from a gate reply is then tried with a game client, which ties the HTTP answer to the TCP side.
// The later tests cover stopping, restarting and failed starts, and the last one builds its own
// server from a profile directory instead of using the fixture.
class HttpGateTest : public ServerFixture {
protected:
    // The port is read from the server at each call, so the helper keeps working after a restart
    // has moved it. A refused connection or a timeout gives a Result that converts to false and
    // holds no response.
    httplib::Result Get(const std::string& path) {
        httplib::Client client("127.0.0.1", Server().HttpPort());
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client.Get(path.c_str());
    }

    // Decodes a reply body as the client does: Base64 (standard), then JSON.
    static nlohmann::json Decode(const std::string& body) {
        // Base64 turns four characters into at most three bytes, so a buffer as long as the text
        // is large enough; `size` receives the real length.
        std::vector<unsigned char> bytes(body.size());
        std::size_t size = 0;
        // With a null end pointer libsodium also fails when characters are left over after the
        // Base64 text, so a reply with trailing junk does not pass.
        if (sodium_base642bin(bytes.data(), bytes.size(), body.data(), body.size(), nullptr, &size, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0) {
            ADD_FAILURE() << "not Base64: " << body;
            // The null JSON value lets the caller go on to its own checks; the test is already
            // marked as failed.
            return nullptr;
        }
        return nlohmann::json::parse(std::string(bytes.begin(), bytes.begin() + size));
    }
};

TEST_F(HttpGateTest, DiscoveryAndVersionQueryNameTheGateAndTheGameServer) {
    StartServer();
    const auto discovery = Get("/api/ServerAddress.php?game=shorewild");
    ASSERT_TRUE(discovery);
    EXPECT_EQ(discovery->status, 200);
    // The whole object is compared, so an extra member in the reply fails the test as well.
    // Discovery joins host and port in one string, while the gate below gives them as two members.
    EXPECT_EQ(Decode(discovery->body),
              nlohmann::json({{"server", "127.0.0.1:" + std::to_string(Server().HttpPort())}}));
    EXPECT_EQ(Server().GateAddress(), "127.0.0.1:" + std::to_string(Server().HttpPort()));

    const auto gate = Get("/gate?game=shorewild&ver=1.0");
    ASSERT_TRUE(gate);
    const auto reply = Decode(gate->body);
    EXPECT_EQ(reply["server"], "127.0.0.1");
    ASSERT_TRUE(reply["port"].is_number_integer());
    EXPECT_EQ(reply["port"].get<int>(), Server().TcpPort());
    EXPECT_FALSE(reply.contains("maintain"));
    EXPECT_FALSE(reply.contains("newver"));

    // The port named by the gate is the game server: it answers a version check.
    TestPeer peer(reply["port"].get<std::uint16_t>());
    EXPECT_TRUE(peer.Barrier().empty());

    for (const char* other :
         {"/api/ServerAddress.php?game=tilefuse", "/api/ServerAddress.php", "/gate?game=other&ver=1.0"}) {
        const auto notHere = Get(other);
        ASSERT_TRUE(notHere) << other;
        EXPECT_EQ(notHere->body, "404") << other;
    }
}

TEST_F(HttpGateTest, MaintenanceComesFirstThenOldVersionsAreSentToTheDownloadPage) {
    settings.MinVersion = "1.5";
    settings.NewVersionUrl = "http://downloads.example/shorewild";
    StartServer();
    // With a minimum of 1.5, version 1.0 is sent to the download page, 1.5 itself is let in, and a
    // query without a version counts as old.
    EXPECT_EQ(Decode(Get("/gate?game=shorewild&ver=1.0")->body),
              nlohmann::json({{"newver", "http://downloads.example/shorewild"}}));
    EXPECT_TRUE(Decode(Get("/gate?game=shorewild&ver=1.5")->body).contains("port"));
    EXPECT_TRUE(Decode(Get("/gate?game=shorewild")->body).contains("newver"));
    StopServer();

    settings.Maintain = "服务器维护中";
    StartServer();
    // Version 1.0 got `newver` above and now gets only `maintain`, which shows that maintenance is
    // decided before the version.
    for (const char* version : {"1.0", "1.5"}) {
        EXPECT_EQ(Decode(Get(std::string("/gate?game=shorewild&ver=") + version)->body),
                  nlohmann::json({{"maintain", "服务器维护中"}}))
            << version;
    }
}

TEST_F(HttpGateTest, ErrorReportsAreAppendedAsJsonLines) {
    StartServer();
    httplib::Client client("127.0.0.1", Server().HttpPort());
    // The line break, ampersand and equals sign must survive both the form encoding and the log. A
    // raw line break in the file would split the record and break the parsing by line below.
    const std::string report = "NullReference at Lobby\nline 2 & more=" + std::string(4000, 'x');
    const auto posted = client.Post("/api/bugs.php", httplib::Params{{"game", "tilefuse"}, {"wlog", report}});
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    // Forms beyond the HTTP layer's limit and forms without a text are refused, not stored.
    const auto huge = client.Post("/api/bugs.php", httplib::Params{{"wlog", std::string(20000, 'x')}});
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    const auto missing = client.Post("/api/bugs.php", httplib::Params{{"game", "tilefuse"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);

    // Writes to the same file without HTTP, to reach the log's own limit: nine bytes too many are
    // accepted but cut, as the size check on the second line shows.
    BugLog direct(settings.BugLogPath);
    ASSERT_TRUE(direct.Append("local", "shorewild", std::string(BugLog::MaxReportBytes + 9, 'y')));

    std::ifstream log(settings.BugLogPath);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    // One line from the accepted post and one from the direct append; the 413 and 400 requests
    // added none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["game"], "tilefuse");
    EXPECT_EQ(lines[0]["wlog"], report);
    EXPECT_EQ(lines[0]["peer"], "127.0.0.1");
    EXPECT_EQ(lines[1]["wlog"].get<std::string>().size(), BugLog::MaxReportBytes);

    // The report log and the account database are for the server's owner only.
    std::vector<std::filesystem::path> ownerOnly{settings.BugLogPath};
    // The empty suffix stands for the database itself; the other two are SQLite's write-ahead log
    // and shared-memory files, which are checked while the server still has the database open.
    for (const char* suffix : {"", "-wal", "-shm"}) ownerOnly.push_back(settings.DatabasePath.string() + suffix);
    for (const auto& file : ownerOnly) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Equality, not a mask test: a single extra bit for group or others fails.
        EXPECT_EQ(std::filesystem::status(file).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }
}

TEST_F(HttpGateTest, AServerCanStopAndStartAgainOnFreshPorts) {
    StartServer();
    const std::uint16_t http = Server().HttpPort();
    EXPECT_NE(http, 0);
    EXPECT_NE(Server().TcpPort(), 0);
    Server().Stop();
    EXPECT_FALSE(Server().IsRunning());
    EXPECT_EQ(Server().HttpPort(), 0);
    Server().Stop();  // twice is harmless
    ASSERT_TRUE(Server().Start());
    // Get asks for the port again, so this reaches the newly bound one.
    EXPECT_TRUE(Get("/gate?game=shorewild&ver=1.0"));
}

TEST_F(HttpGateTest, AStartThatCannotCompleteLeavesNothingRunning) {
    StartServer();
    // Each case spoils one thing in otherwise usable settings. The first two take their ports from
    // the running server, so the clash is real.
    const struct {
        const char* Why;
        std::function<void(ServerSettings&)> Spoil;
    } cases[] = {
        {"HTTP port taken", [&](ServerSettings& s) { s.HttpPort = Server().HttpPort(); }},
        {"TCP port taken", [&](ServerSettings& s) { s.TcpPort = Server().TcpPort(); }},
        {"bad bind address", [](ServerSettings& s) { s.BindAddress = "not an address"; }},
        {"database cannot be made", [](ServerSettings& s) { s.DatabasePath = "/proc/no/db"; }},
        {"repeated room id",
         [](ServerSettings& s) {
             s.Rooms = {{1, pbcomm::GTMelee, 0}, {1, pbcomm::GTHat, 0}};
         }},
    };
    for (const auto& c : cases) {
        ServerSettings spoilt = settings;
        // Set before Spoil runs, so that the database case can still replace it. It also keeps the
        // second server away from the first one's database.
        spoilt.DatabasePath = dir / "other.db";
        c.Spoil(spoilt);
        LocalServer other(spoilt);
        EXPECT_FALSE(other.Start()) << c.Why;
        EXPECT_FALSE(other.IsRunning()) << c.Why;
        EXPECT_EQ(other.TcpPort(), 0) << c.Why;
    }
    // The first server was not disturbed.
    TestPeer peer(Server().TcpPort());
    EXPECT_TRUE(peer.Barrier().empty());
    EXPECT_TRUE(Get("/gate?game=shorewild&ver=1.0"));
}

TEST(IntegratedServerTest, RunsFromAProfileOnFreeLoopbackPortsWithTheBuiltTables) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string and not a
    // literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "sw-profile-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path profile = pattern;
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    {
        LocalServer server(ServerSettings::Integrated(profile, assets ? assets : ""));
        ASSERT_TRUE(server.Start());
        EXPECT_NE(server.HttpPort(), 0);
        EXPECT_NE(server.TcpPort(), 0);
        EXPECT_EQ(server.WebServiceBase(), "http://127.0.0.1:" + std::to_string(server.HttpPort()));
        EXPECT_TRUE(std::filesystem::exists(profile / "server" / "accounts.db"));
        TestPeer peer(server.TcpPort());
        EXPECT_TRUE(peer.Barrier().empty());
    }
    // The inner scope has destroyed the server by now, so its files are no longer in use when the
    // directory goes.
    std::filesystem::remove_all(profile);
}

}  // namespace
}  // namespace sw::test
