/*
 * Runs HTTP requests side by side on one curl multi handle. Get and PostForm both go through
 * Start, which registers a curl handle and hands back a shared exchange at once; the transfer
 * itself advances only when Poll drives the multi handle. Poll then reads curl's completion
 * messages and passes each finished request to Finish, which fills the exchange and sets its done
 * flag last. The Transfers map owns the buffers curl writes to in the meantime.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/Log.h"

namespace sw {

namespace {

// UrlEncode is static and may run before a client exists, so it comes through here as the
// constructor does; call_once keeps the global start to a single run.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::Error("libcurl cannot start");
    });
}

// One request in flight: the curl handle, the buffers it writes to and the exchange to fill.
struct Transfer {
    CURL* Easy = nullptr;
    std::shared_ptr<HttpExchange> Exchange;
    std::string Body;
    // Curl reports a refused write only as a write error; this flag lets Finish name the size cap
    // instead.
    bool TooLarge = false;
    char ErrorText[CURL_ERROR_SIZE] = {};
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // A body of exactly 1048576 bytes passes; with 1048000 stored, a chunk of 600 would make
    // 1048600 and ends the transfer.
    if (transfer->Body.size() + bytes > HttpClient::MaxBodyBytes) {
        transfer->TooLarge = true;
        return 0;  // anything but `bytes` aborts the transfer
    }
    transfer->Body.append(data, bytes);
    return bytes;
}

}  // namespace

struct HttpClient::Impl {
    CURLM* Multi = nullptr;
    // Held by unique_ptr so that a Transfer keeps its address: Start gives curl raw pointers to it
    // before it enters the map, and Finish takes it out while the curl handle still exists.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> Transfers;

    std::shared_ptr<const HttpExchange> Start(const std::string& url,
                                              const std::optional<std::string>& postBody,
                                              HttpTimeouts timeouts);
    void Finish(CURL* easy, CURLcode code);
};

HttpClient::HttpClient() : impl(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl->Multi = curl_multi_init();
    if (!impl->Multi) Log::Error("HTTP: cannot create a curl multi handle; every request will fail");
}

// Requesters may still hold these exchanges, so each one is completed here instead of staying
// pending for good. The easy handles are detached and freed before the multi handle goes.
HttpClient::~HttpClient() {
    for (auto& [easy, transfer] : impl->Transfers) {
        curl_multi_remove_handle(impl->Multi, easy);
        curl_easy_cleanup(easy);
        transfer->Exchange->result.IsNetworkError = true;
        transfer->Exchange->result.Error = "request abandoned";
        transfer->Exchange->done = true;
    }
    impl->Transfers.clear();
    if (impl->Multi) curl_multi_cleanup(impl->Multi);
}

// A request that cannot be set up still yields an exchange, already done and marked as a network
// error, so callers learn of it the same way as of a later failure.
std::shared_ptr<const HttpExchange> HttpClient::Impl::Start(const std::string& url,
                                                            const std::optional<std::string>& postBody,
                                                            HttpTimeouts timeouts) {
    auto exchange = std::make_shared<HttpExchange>();
    CURL* easy = Multi ? curl_easy_init() : nullptr;
    if (!easy) {
        exchange->result.IsNetworkError = true;
        exchange->result.Error = "cannot create a request";
        exchange->done = true;
        return exchange;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->Easy = easy;
    transfer->Exchange = exchange;
    // Curl reads 0 as "no limit" for the total and as its own default for connecting, so both are
    // raised to at least 1 ms. Connecting never gets longer than the whole request: Connect 10000
    // with Total 3000 gives 3000 for both.
    long total = static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, timeouts.Total.count()));
    long connect = std::min(
        total, static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, timeouts.Connect.count())));

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total);
    // Stops a reply whose announced length is over the cap before its body is read; WriteBody
    // catches those that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->ErrorText);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "shorewild/1.0");
    if (postBody) {
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. The
        // copy is needed because PostForm's body string is gone before the transfer runs. An empty
        // body still makes the request a POST.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postBody->c_str());
    }
    if (curl_multi_add_handle(Multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        exchange->result.IsNetworkError = true;
        exchange->result.Error = "cannot start a request";
        exchange->done = true;
        return exchange;
    }
    Transfers.emplace(easy, std::move(transfer));
    return exchange;
}

// Takes the Transfer out of the map but keeps it alive to the end of the function, past the
// cleanup of the curl handle that points into it.
void HttpClient::Impl::Finish(CURL* easy, CURLcode code) {
    auto found = Transfers.find(easy);
    if (found == Transfers.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    Transfers.erase(found);
    HttpResult& result = transfer->Exchange->result;
    // Read for failed transfers too, so a 200 reply cut off at the size cap ends with Status 200
    // and IsNetworkError set. A 404 arrives as CURLE_OK and keeps its body.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.Status);
    if (code == CURLE_OK) {
        result.Body = std::move(transfer->Body);
    } else {
        result.IsNetworkError = true;
        if (transfer->TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.Error = "reply body larger than " + std::to_string(MaxBodyBytes) + " bytes";
        } else {
            result.Error = transfer->ErrorText[0] ? transfer->ErrorText : curl_easy_strerror(code);
        }
    }
    curl_multi_remove_handle(Multi, easy);
    curl_easy_cleanup(easy);
    transfer->Exchange->done = true;
}

std::shared_ptr<const HttpExchange> HttpClient::Get(const std::string& url, HttpTimeouts timeouts) {
    return impl->Start(url, std::nullopt, timeouts);
}

// Names and values are encoded separately, so a '&' or '=' inside them cannot split a field: ("a",
// "1 2") and ("b", "x&y") become a=1%202&b=x%26y.
std::shared_ptr<const HttpExchange> HttpClient::PostForm(const std::string& url, const FormFields& fields,
                                                         HttpTimeouts timeouts) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += UrlEncode(name) + '=' + UrlEncode(value);
    }
    return impl->Start(url, body, timeouts);
}

void HttpClient::Poll() {
    if (!impl->Multi || impl->Transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl->Multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl->Multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Copied out first, because the message is no longer valid once Finish removes the handle
        // from the multi handle.
        CURL* easy = message->easy_handle;
        CURLcode code = message->data.result;
        impl->Finish(easy, code);
    }
}

// Returns at once when no request is active, so it cannot serve as a plain sleep.
void HttpClient::WaitAndPoll(std::chrono::milliseconds limit) {
    if (!impl->Multi || impl->Transfers.empty()) return;
    curl_multi_poll(impl->Multi, nullptr, 0, static_cast<int>(limit.count()), nullptr);
    Poll();
}

std::size_t HttpClient::ActiveCount() const {
    return impl->Transfers.size();
}

std::string HttpClient::UrlEncode(std::string_view text) {
    InitCurlOnce();
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (!escaped) return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

}  // namespace sw
