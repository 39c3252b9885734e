// HTTP client on libcurl's multi interface, driven from the main thread: requests are started
// without blocking and advanced by Poll(), which the engine calls once per frame. No thread of
// ours, no blocking call. Only http and https, redirects only to http/https and at most 4, reply
// bodies capped at 1 MiB. Game logic uses this header and never sees curl.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/HttpExchange.h"

namespace sw {

struct HttpTimeouts {
    std::chrono::milliseconds Connect{10000};
    std::chrono::milliseconds Total{30000};
};

class HttpClient {
public:
    static constexpr std::size_t MaxBodyBytes = std::size_t{1024} * 1024;
    static constexpr long MaxRedirects = 4;

    using FormFields = std::vector<std::pair<std::string, std::string>>;

    HttpClient();
    // Unfinished requests end as network errors ("abandoned").
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<const HttpExchange> Get(const std::string& url, HttpTimeouts timeouts = {});
    // An application/x-www-form-urlencoded POST of the fields, in order.
    std::shared_ptr<const HttpExchange> PostForm(const std::string& url, const FormFields& fields,
                                                 HttpTimeouts timeouts = {});

    // Advances every request without blocking and completes the finished ones. Once per frame.
    void Poll();
    // Blocks until a request's socket is ready or `limit` passes, then polls. For headless
    // pacing and tests, never inside a frame.
    void WaitAndPoll(std::chrono::milliseconds limit);
    std::size_t ActiveCount() const;

    // Percent-encoding of one query or form value (RFC 3986 unreserved characters kept).
    static std::string UrlEncode(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sw
