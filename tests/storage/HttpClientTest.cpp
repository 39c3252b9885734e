#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/http/HttpClient.h"
#include "tests/storage/TestWebServer.h"

namespace sw {
namespace {

using test::PollUntil;
using test::TestWebServer;

// Drives the client until the exchange is done, then returns its result. Taking the shared pointer
// by value keeps the exchange alive during the polling, even when the caller passes a temporary.
HttpResult Fetch(HttpClient& http, std::shared_ptr<const HttpExchange> exchange) {
    EXPECT_TRUE(PollUntil(http, [&] { return exchange->IsDone(); }));
    return exchange->Result();
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        web.Server.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "text/plain");
        });
        web.Server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            std::size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider(
                "text/plain", [total](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    std::string chunk(std::min(std::size_t{64} * 1024, total - offset), 'c');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        web.Server.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/hops/" + std::to_string(left - 1));
            }
        });
        web.Server.Get("/to-other-scheme", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect(req.get_param_value("where"));
        });
        web.Server.Get("/status", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        web.Server.Get("/drop",
                       [](const httplib::Request&, httplib::Response& res) { test::DropConnection(res); });
        web.Server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(holdMutex);
            holdReleased.wait(lock, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        web.Server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(holdMutex);
            postedBody = req.body;
            postedType = req.get_header_value("Content-Type");
            res.set_content("ok", "text/plain");
        });
    }
    void TearDown() override {
        {
            std::lock_guard lock(holdMutex);
            released = true;
        }
        holdReleased.notify_all();
    }

    TestWebServer web;
    HttpClient http;
    std::mutex holdMutex;
    std::condition_variable holdReleased;
    bool released = false;
    std::string postedBody;
    std::string postedType;
};

TEST_F(HttpClientTest, RepliesAndTheirFailures) {
    const std::size_t cap = HttpClient::MaxBodyBytes;
    struct Case {
        std::string name;
        std::string url;
        bool networkError;
        long status;
        std::size_t bodySize;
        std::string errorFragment;
    };
    // A failure keeps the last status received but no body: 200 when the cap is passed, 302 when a
    // redirect is refused, 0 when there was no response at all. An HTTP 500 is an ordinary reply,
    // not a network error. Body sizes 7 and 6 are the lengths of "arrived" and "broken".
    const Case cases[] = {
        {"body at the cap", web.Url("/size/" + std::to_string(cap)), false, 200, cap, ""},
        {"body over the cap", web.Url("/size/" + std::to_string(cap + 1)), true, 200, 0, "larger than"},
        {"chunked body at the cap", web.Url("/chunked/" + std::to_string(cap)), false, 200, cap, ""},
        {"chunked body over the cap", web.Url("/chunked/" + std::to_string(cap + 1)), true, 200, 0,
         "larger than"},
        {"four redirects", web.Url("/hops/4"), false, 200, 7, ""},
        {"five redirects", web.Url("/hops/5"), true, 302, 0, "redirect"},
        {"redirect to ftp", web.Url("/to-other-scheme?where=ftp://127.0.0.1/x"), true, 302, 0, "ftp"},
        {"redirect to a file", web.Url("/to-other-scheme?where=file:///etc/passwd"), true, 302, 0, "file"},
        {"not http at all", "file:///etc/passwd", true, 0, 0, "file"},
        {"error status is a reply", web.Url("/status"), false, 500, 6, ""},
        {"dropped connection", web.Url("/drop"), true, 200, 0, ""},
        {"nothing listening", "http://" + test::ClosedAddress() + "/", true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResult result = Fetch(http, http.Get(c.url));
        EXPECT_EQ(result.IsNetworkError, c.networkError) << result.Error;
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Body.size(), c.bodySize);
        if (c.networkError) {
            EXPECT_FALSE(result.Error.empty());
        }
        // An empty fragment is found in any string, so those cases put no demand on the wording.
        EXPECT_NE(result.Error.find(c.errorFragment), std::string::npos) << result.Error;
    }
    EXPECT_EQ(Fetch(http, http.Get(web.Url("/hops/4"))).Body, "arrived");
}

TEST_F(HttpClientTest, TimeOutIsANetworkError) {
    // The handler is released only in TearDown, so nothing but the client's own limit can end this
    // exchange.
    HttpResult result = Fetch(
        http, http.Get(web.Url("/hold"), {std::chrono::milliseconds(2000), std::chrono::milliseconds(150)}));
    EXPECT_TRUE(result.IsNetworkError);
    EXPECT_NE(result.Error.find("timed out"), std::string::npos) << result.Error;
}

TEST_F(HttpClientTest, FormPostEncodesEveryField) {
    auto exchange = http.PostForm(web.Url("/form"), {{"game", "tilefuse"}, {"wlog", "a&b=c 中 +%\n"}});
    // Nobody needs to hold the exchange: the request runs to its end anyway.
    exchange.reset();
    ASSERT_TRUE(PollUntil(http, [&] { return http.ActiveCount() == 0; }));
    std::lock_guard lock(holdMutex);
    EXPECT_EQ(postedType, "application/x-www-form-urlencoded");
    // The & and = inside the value must be escaped or they would read as field separators. A space
    // becomes %20, a literal plus %2B, and the Chinese character its three UTF-8 bytes E4 B8 AD.
    EXPECT_EQ(postedBody, "game=tilefuse&wlog=a%26b%3Dc%20%E4%B8%AD%20%2B%25%0A");
}

TEST_F(HttpClientTest, PollNeverWaitsForTheServer) {
    auto exchange = http.Get(web.Url("/hold"));
    // The handler is released further down on this same thread, so a Poll that waited for the
    // reply would hold up its own release.
    for (int frame = 0; frame < 5; ++frame) http.Poll();
    EXPECT_FALSE(exchange->IsDone());
    {
        // Setting the flag under the mutex keeps the handler from missing the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard lock(holdMutex);
        released = true;
    }
    holdReleased.notify_all();
    EXPECT_EQ(Fetch(http, exchange).Body, "late");
}

}  // namespace
}  // namespace sw
