// A real HTTP server on 127.0.0.1 (port 0) in its own thread, for the HTTP client and discovery
// tests, plus the loop that drives client requests to their end.
#pragma once

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/http/HttpClient.h"

namespace sw::test {

class TestWebServer {
public:
    TestWebServer() {
        port = Server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { Server.listen_after_bind(); });
        // stop() before the accept loop runs would be lost and the join would hang.
        while (port > 0 && !Server.is_running()) std::this_thread::yield();
    }
    ~TestWebServer() { Stop(); }
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    void Stop() {
        Server.stop();
        if (thread.joinable()) thread.join();
    }
    int Port() const { return port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Url(const std::string& path) const { return "http://" + Address() + path; }

    httplib::Server Server;

private:
    int port = 0;
    std::thread thread;
};

// Answers with headers and then drops the connection: a network-level failure for the client.
inline void DropConnection(httplib::Response& res) {
    res.set_content_provider(1000, "text/plain",
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
}

inline std::string Base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// A port on loopback where nothing listens (a server was there and has gone).
inline std::string ClosedAddress() {
    TestWebServer gone;
    std::string address = gone.Address();
    gone.Stop();
    return address;
}

// Polls until `done` holds; the bound only stops a broken test from hanging.
inline bool PollUntil(HttpClient& http, const std::function<bool()>& done,
                      const std::function<void()>& everyFrame = {}) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        http.WaitAndPoll(std::chrono::milliseconds(20));
        if (everyFrame) everyFrame();
    }
    return true;
}

}  // namespace sw::test
