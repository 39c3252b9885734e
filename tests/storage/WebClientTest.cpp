#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "frontend/FrontendScenes.h"
#include "net/HostAddress.h"
#include "net/LocalStorage.h"
#include "net/WebClient.h"
#include "platform/ui/UiTree.h"
#include "screens/MsgBoxManager.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/store/ScopedProfile.h"
#include "tests/storage/TestWebServer.h"

namespace sw {
namespace {

using nlohmann::json;
using test::TestWebServer;

// Looked for in the log when the client has no engine, and in the message box itself when it has
// one.
constexpr const char* FailureBox = "获取服务地址失败,请尝试重启游戏";

// One scripted reply of the discovery endpoint. "{gate}" in the text stands for the test
// server's own host:port.
struct Reply {
    // Drop ignores the body and status: the client gets a broken transfer instead of a reply it
    // could read.
    enum EKind { Drop, Text } Kind = Text;
    std::string Body;
    bool Encode = false;  // send the text as Base64
    int Status = 200;
};
Reply Dropped() {
    return {Reply::Drop, "", false, 200};
}
// Sends the text exactly as given, for bodies that are empty, not Base64 or carry an error status.
Reply Raw(std::string body, int status = 200) {
    return {Reply::Text, std::move(body), false, status};
}
// Sends the text Base64-encoded with status 200, so the text inside can still be bad JSON or a bad
// address.
Reply Json(std::string body) {
    return {Reply::Text, std::move(body), true, 200};
}

// Each pass searches from the start again, so the gate must not itself contain "{gate}" or the
// loop would not end. The 6 is the length of that placeholder.
std::string WithGate(std::string text, const std::string& gate) {
    for (std::size_t at = text.find("{gate}"); at != std::string::npos; at = text.find("{gate}")) {
        text.replace(at, 6, gate);
    }
    return text;
}

class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        web.Server.Get("/api/ServerAddress.php", [this](const httplib::Request& req, httplib::Response& res) {
            // Held for the whole reply, because the script entry is used by reference and Reset
            // replaces the script.
            std::lock_guard lock(mutex);
            discoveryTargets.push_back(req.target);
            // The request is recorded first, so the count is at least 1 here. With three replies,
            // requests 1, 2 and 3 take entries 0, 1 and 2; with one reply, every request takes
            // entry 0. The last reply thus repeats, and the script must not be empty, or the index
            // would wrap.
            const Reply& reply = script[std::min(discoveryTargets.size(), script.size()) - 1];
            if (reply.Kind == Reply::Drop) return test::DropConnection(res);
            // The address goes in before encoding, since the placeholder could not be found in
            // Base64 text.
            std::string body = WithGate(reply.Body, web.Address());
            res.status = reply.Status;
            res.set_content(reply.Encode ? test::Base64(body) : body, "text/plain");
        });
        web.Server.Get("/gate", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The target keeps the query string, which lets a test check the game and version
            // parameters too.
            gateTargets.push_back(req.target);
            res.status = gateStatus;
            res.set_content(gateBody, "text/plain");
        });
        web.Server.Post("/api/bugs.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // The parameters arrive already decoded from the form body, so tests compare them with
            // plain text.
            reports.push_back({req.get_param_value("game"), req.get_param_value("wlog")});
            res.set_content("ok", "text/plain");
        });
    }

    // Leaves gateStatus, gateBody and reports as they are; a test that loops over gate replies has
    // to set those itself.
    void Reset(std::vector<Reply> replies) {
        std::lock_guard lock(mutex);
        script = std::move(replies);
        discoveryTargets.clear();
        gateTargets.clear();
        responses.clear();
    }
    // Appends without the mutex, which works because no server handler touches responses. The
    // callback holds the fixture's address and must not outlive it.
    WebClient::ResponseAction Record() {
        return [this](const json& node) { responses.push_back(node); };
    }
    // Must not be called with the mutex held: the handlers would block on it and the request could
    // not finish. A client that is not running ends the wait at once, so start the request first.
    // A failed assertion here leaves this helper but not the calling test.
    void RunToEnd() {
        ASSERT_TRUE(test::PollUntil(
            http, [&] { return !client.IsRunning(); }, [&] { client.Update(); }));
    }

    ScopedProfile profile;
    // The order of web, http and client matters: the client's initializer takes http and reads the
    // server's port through web.Address().
    TestWebServer web;
    HttpClient http;
    WebClient client{http, "1.0", "http://" + web.Address()};

    std::mutex mutex;
    // One entry from the start keeps the index in the discovery handler valid for tests that skip
    // Reset.
    std::vector<Reply> script{Raw("")};
    std::vector<std::string> discoveryTargets;
    std::vector<std::string> gateTargets;
    int gateStatus = 200;
    std::string gateBody = test::Base64(R"({"server": "127.0.0.1", "port": 9000})");
    std::vector<std::pair<std::string, std::string>> reports;
    std::vector<json> responses;
};

TEST_F(WebClientTest, DiscoveryThenVersionQuery) {
    const std::string gate = web.Address();
    const std::string elsewhere = "127.0.0.1:1";
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string storedBefore;
        std::size_t requests;
        std::string storedAfter;
        bool versionQuery;  // otherwise the failure box
        std::size_t addressWrites;
        const char* logged;
    };
    const Case cases[] = {
        {"two failures then a new address",
         {Dropped(), Dropped(), Json(R"({"server": "{gate}"})")},
         elsewhere,
         3,
         gate,
         true,
         1,
         "errTryTimes:2"},
        {"three failures keep the stored address", {Dropped()}, gate, 3, gate, true, 0, "errTryTimes:3"},
        {"three failures on a device that never stored one",
         {Dropped()},
         "",
         3,
         "",
         false,
         0,
         "is not a host or host:port"},
        {"equal address is not written again",
         {Json(R"({"server": "{gate}"})")},
         gate,
         1,
         gate,
         true,
         0,
         "api address:"},
        {"404 body", {Raw("404")}, gate, 1, gate, true, 0, "api address:"},
        {"404 status and body", {Raw("404", 404)}, gate, 1, gate, true, 0, "GetServer: status 404"},
        {"busy gate", {Raw("busy", 503)}, gate, 1, gate, true, 0, "GetServer: status 503"},
        {"error status with an address",
         {Reply{Reply::Text, R"({"server": "127.0.0.1:2"})", true, 500}},
         gate,
         1,
         gate,
         true,
         0,
         "GetServer: status 500"},
        {"empty body", {Raw("")}, gate, 1, gate, true, 0, "api address:"},
        {"empty server", {Json(R"({"server": ""})")}, gate, 1, gate, true, 0, "api address:"},
        {"address with a path",
         {Json(R"({"server": "evil.example/x?y=1"})")},
         gate,
         1,
         gate,
         true,
         0,
         "is not a host or host:port"},
        {"address with a scheme",
         {Json(R"({"server": "http://{gate}"})")},
         gate,
         1,
         gate,
         true,
         0,
         "is not a host or host:port"},
        {"address with a control character",
         {Json(R"({"server": "a\u0001b"})")},
         gate,
         1,
         gate,
         true,
         0,
         "is not a host or host:port"},
        {"server not a string", {Json(R"({"server": 5})")}, gate, 1, gate, true, 0, "not a string"},
        {"not Base64", {Raw("%%not base64%%")}, gate, 1, gate, false, 0, "not Base64"},
        {"not JSON", {Json("server=1")}, gate, 1, gate, false, 0, "not a JSON object"},
        {"not UTF-8", {Json("{\"server\": \"\xff\"}")}, gate, 1, gate, false, 0, "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.replies);
        LocalStorage::Clear();
        if (!c.storedBefore.empty()) LocalStorage::SetDefaultServerAddress(c.storedBefore);
        LogCapture log;

        client.GetServer(Record());
        RunToEnd();

        std::lock_guard lock(mutex);
        EXPECT_EQ(discoveryTargets.size(), c.requests);
        for (const auto& target : discoveryTargets)
            EXPECT_EQ(target, "/api/ServerAddress.php?game=shorewild");
        EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), c.storedAfter);
        EXPECT_EQ(log.CountContaining("SetServerAddress:"), c.addressWrites);
        EXPECT_EQ(gateTargets.size(), c.versionQuery ? 1u : 0u);
        EXPECT_EQ(responses.size(), c.versionQuery ? 1u : 0u);
        EXPECT_EQ(log.Contains(FailureBox), !c.versionQuery);
        EXPECT_TRUE(log.Contains(c.logged));
        if (c.versionQuery) {
            EXPECT_TRUE(log.Contains("api address:" + c.storedAfter));
        }
    }
}

TEST_F(WebClientTest, ThreeFailuresAreCountedInOrder) {
    // The single entry repeats, so all three requests are dropped.
    Reset({Dropped()});
    LocalStorage::SetDefaultServerAddress(web.Address());
    LogCapture log;
    client.GetServer(Record());
    RunToEnd();

    std::vector<std::string> counted;
    for (const LogLine& line : log.Lines()) {
        // Other log lines may come between the counts; only the counting lines are compared, in
        // order.
        if (line.Text.find("errTryTimes:") == std::string::npos) continue;
        EXPECT_EQ(line.Level, ELogLevel::Error);
        counted.push_back(line.Text);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"errTryTimes:1", "errTryTimes:2", "errTryTimes:3"}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(discoveryTargets.size(), 3u);
    // After the third failure the client falls back on the stored address and still asks the gate.
    ASSERT_EQ(gateTargets.size(), 1u);
    EXPECT_TRUE(log.Contains("api address:" + web.Address()));
}

// Several bases: each try asks the next, so a base that is down costs one try; the error report
// then goes to the base that answered.
TEST_F(WebClientTest, EachDiscoveryTryAsksTheNextBase) {
    Reset({Json(R"({"server": "{gate}"})")});
    LocalStorage::Clear();
    LogCapture log;
    WebClient several{http, "1.0", "http://127.0.0.1:1, http://" + web.Address()};  // port 1: refused
    several.GetServer(Record());
    ASSERT_TRUE(test::PollUntil(
        http, [&] { return !several.IsRunning(); }, [&] { several.Update(); }));
    EXPECT_EQ(log.CountContaining("errTryTimes:"), 1u) << "the first base is down";
    several.SendErrorLog("after a failover");
    ASSERT_TRUE(test::PollUntil(
        http, [&] { std::lock_guard lock(mutex); return !reports.empty(); }, [] {}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(discoveryTargets.size(), 1u) << "the second base answered the second try";
    EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), web.Address());
    EXPECT_EQ(gateTargets.size(), 1u);
    EXPECT_EQ(responses.size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, "after a failover");
}

TEST_F(WebClientTest, VersionQueryAsksTheGateAndHandsOverItsReply) {
    // Skips discovery and relies on the fixture's default gate reply, a Base64-encoded object with
    // status 200.
    client.CheckVer(web.Address(), Record());
    RunToEnd();
    std::lock_guard lock(mutex);
    ASSERT_EQ(gateTargets.size(), 1u);
    EXPECT_EQ(gateTargets[0], "/gate?game=shorewild&ver=1.0");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0], json::parse(R"({"server": "127.0.0.1", "port": 9000})"));
    EXPECT_EQ(WebClient::VersionQueryUrl("gate.example:8080", "1.0"),
              "http://gate.example:8080/gate?game=shorewild&ver=1.0");
}

TEST_F(WebClientTest, VersionQueryFailures) {
    struct Case {
        const char* name;
        std::string server;  // empty: the test server
        int status;
        std::string body;
        bool box;
        std::size_t responses;
    };
    const Case cases[] = {
        {"nothing listening", test::ClosedAddress(), 200, "", true, 0},
        {"gate address with a path", "127.0.0.1:1/x", 200, "", true, 0},
        {"empty body", "", 200, "", true, 0},
        {"blank body", "", 200, " \r\n", true, 0},
        {"bad request without a body", "", 400, "", true, 0},
        {"not Base64", "", 200, "{\"maintain\": \"\"}", true, 0},
        {"not an object", "", 200, test::Base64("[1, 2]"), true, 0},
        {"error status with a reply body", "", 500, test::Base64(R"({"maintain": "x"})"), true, 0},
        // What a gate that holds answers: its queue is full, too many connections or reports
        // from this address, a request that did not arrive in time.
        {"busy gate", "", 503, "busy", true, 0},
        {"too many from this address", "", 429, "too many connections", true, 0},
        {"request timed out", "", 408, "timeout", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset({Raw("")});
        {
            std::lock_guard lock(mutex);
            gateStatus = c.status;
            gateBody = c.body;
        }
        LogCapture log;
        client.CheckVer(c.server.empty() ? web.Address() : c.server, Record());
        RunToEnd();
        EXPECT_EQ(log.Contains(FailureBox), c.box);
        EXPECT_EQ(responses.size(), c.responses);
    }
}

TEST_F(WebClientTest, WithAnEngineItMovesItselfOnEveryFrame) {
    Reset({Dropped(), Json(R"({"server": "{gate}"})")});
    LocalStorage::SetDefaultServerAddress("127.0.0.1:1");
    Engine engine;
    // Paced: the requests take wall-clock time, and the bound is in frame-clock seconds.
    HeadlessRunner runner(engine, HeadlessRunner::DefaultFrameDt, true);
    // Built from the engine instead of an HttpClient. Nothing here calls Update or polls; stepping
    // the frames has to carry the requests through.
    auto hooked = std::make_unique<WebClient>(engine, "1.0", "http://" + web.Address());
    hooked->GetServer(Record());
    ASSERT_TRUE(runner.StepUntil([&] { return !hooked->IsRunning(); }, 20.0));
    std::lock_guard lock(mutex);
    EXPECT_EQ(discoveryTargets.size(), 2u);
    EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), web.Address());
    EXPECT_EQ(responses.size(), 1u);
    hooked.reset();
    runner.Step(2);  // its per-frame work went with it
}

TEST_F(WebClientTest, AFailedVersionQueryShowsTheBoxWhoseOkRestarts) {
    struct Case {
        const char* name;
        bool reachable;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"nothing listening", false, 200, ""},
        {"200 with an empty body", true, 200, ""},
        {"400 without a body", true, 400, ""},
        {"500 with a body", true, 500, test::Base64(R"({"server": "127.0.0.1", "port": 9000})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            gateStatus = c.status;
            gateBody = c.body;
        }
        Engine engine;
        RegisterMsgBoxTypes(engine);
        int initLoads = 0;
        // Stands in for the start scene and counts its loads, which shows whether the box's OK
        // restarts the game.
        engine.GetScenes().RegisterScene("Init", [&](Engine&) { ++initLoads; });
        HeadlessRunner runner(engine, HeadlessRunner::DefaultFrameDt, true);
        auto hooked = std::make_unique<WebClient>(engine, "1.0", "http://" + web.Address());
        hooked->SetScreens(FrontendScenes::HubScreensFor(engine));
        hooked->CheckVer(c.reachable ? web.Address() : test::ClosedAddress(), Record());
        // The frame that takes the answer in shows the box.
        ASSERT_TRUE(runner.StepUntil([&] { return !hooked->IsRunning(); }, 20.0));
        MsgBoxManager* boxes = MsgBoxManager::Instance();
        ASSERT_NE(boxes, nullptr);
        EXPECT_TRUE(boxes->IsShowingBoxWith(FailureBox));
        // The list is not cleared between cases, so a reply wrongly handed over in one case fails
        // the later ones as well.
        EXPECT_TRUE(responses.empty());
        ASSERT_TRUE(UiTree::ClickText(engine.GetWorld(), "确定").Ok);
        runner.Step(2);
        EXPECT_EQ(initLoads, 1);
        EXPECT_FALSE(boxes->IsShowingBoxWith(FailureBox));
    }
}

TEST_F(WebClientTest, AFailingReplyHandlerIsLoggedNotThrown) {
    LogCapture log;
    // The default gate reply has no "missing" key, so at() throws inside the callback. The test
    // gets past RunToEnd only if the client catches that.
    client.CheckVer(web.Address(), [](const json& node) { (void)node.at("missing"); });
    RunToEnd();
    EXPECT_TRUE(log.Contains("OnRespose: "));
}

TEST_F(WebClientTest, ErrorReportIsPostedWithoutTheCookie) {
    // The second argument is the value that must appear as *** in both the log and the posted
    // report.
    LocalStorage::SetInitFlag("name", "secret-cookie-123", web.Address());
    LogCapture log;
    client.CollectErr("crash & burn = 中文 with secret-cookie-123 inside");
    EXPECT_FALSE(client.IsRunning()) << "the report is not awaited";
    // Waits on the HTTP client's own count: IsRunning is already false, so RunToEnd would return
    // before the report was sent.
    ASSERT_TRUE(test::PollUntil(http, [&] { return http.ActiveCount() == 0; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 1u);
    // The report names a different game from the "shorewild" of the discovery and version queries.
    EXPECT_EQ(reports[0].first, "tilefuse");
    EXPECT_EQ(reports[0].second, "crash & burn = 中文 with *** inside");
    EXPECT_TRUE(log.Contains("crash & burn = 中文 with *** inside"));
    EXPECT_FALSE(log.Contains("secret-cookie-123"));
}

// The mask contains the cookie here. Replacing "*" in "a*b" gives "a***b", and a search that
// started over on the inserted text would find a match again without end; it has to go on behind
// it.
TEST_F(WebClientTest, ACookieOfAsterisksIsMaskedOnceAndTheReportStillGoesOut) {
    LocalStorage::SetInitFlag("name", "*", web.Address());
    LogCapture log;
    client.CollectErr("a*b");
    EXPECT_TRUE(log.Contains("a***b"));
    ASSERT_TRUE(test::PollUntil(http, [&] { return http.ActiveCount() == 0; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, "a***b");
}

TEST(HostAddressTest, OnlyHostsAndPorts) {
    struct Case {
        const char* address;
        bool valid;
    };
    // Ports run from 1 to 65535. An IPv6 address needs brackets, and the brackets must hold an
    // address and not a name. Schemes, paths, queries, fragments, user parts, spaces and line ends
    // are refused, as are an empty label and a leading hyphen.
    const Case cases[] = {
        {"gate.example", true},
        {"gate.example:8080", true},
        {"127.0.0.1:65535", true},
        {"[::1]:8080", true},
        {"[2001:db8::1]", true},
        {"my_host-1", true},
        {"", false},
        {"gate.example:0", false},
        {"gate.example:65536", false},
        {"gate.example:", false},
        {"gate.example:80:81", false},
        {"http://gate.example", false},
        {"gate.example/path", false},
        {"gate.example?x=1", false},
        {"gate.example#f", false},
        {"user@gate.example", false},
        {"gate example", false},
        {"gate.example\r\n", false},
        {"-gate.example", false},
        {"gate..example", false},
        {"[::1", false},
        {"[gate]:80", false},
        {"::1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHostAddress(c.address), c.valid) << "\"" << c.address << "\"";
}

}  // namespace
}  // namespace sw
