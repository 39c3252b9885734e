#include "server/HttpGate.h"

#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/VersionRule.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <vector>

namespace sw {

namespace {

constexpr std::size_t MaxRequestBody = std::size_t{64} * 1024;

void ReplyBase64Json(httplib::Response& response, const std::string& json) {
    response.set_content(HttpGate::Base64(json), "text/plain");
}

void ReplyNotHere(httplib::Response& response) {
    response.status = 404;
    response.set_content("404", "text/plain");
}

}  // namespace

HttpGate::HttpGate(const ServerSettings& settings, std::uint16_t tcpPort)
    : settings(settings), tcpPort(tcpPort), bugs(settings.BugLogPath) {}

HttpGate::~HttpGate() {
    Stop();
}

std::string HttpGate::Base64(const std::string& bytes) {
    const std::size_t size = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::vector<char> encoded(size);
    sodium_bin2base64(encoded.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    return std::string(encoded.data());
}

std::string HttpGate::DiscoveryReply() const {
    nlohmann::json reply;
    reply["server"] = settings.PublicHost + ":" + std::to_string(httpPort);
    return reply.dump();
}

std::string HttpGate::VersionReply(const std::string& clientVersion) const {
    nlohmann::json reply;
    if (!settings.Maintain.empty()) {
        reply["maintain"] = settings.Maintain;
    } else if (!settings.NewVersionUrl.empty() && !VersionRule::AtLeast(clientVersion, settings.MinVersion)) {
        reply["newver"] = settings.NewVersionUrl;
    } else {
        reply["server"] = settings.PublicHost;
        reply["port"] = tcpPort;
    }
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::uint16_t> HttpGate::Start(const std::string& bindAddress, std::uint16_t port) {
    if (sodium_init() < 0) {
        ServerLog::Error("libsodium failed to initialise");
        return std::nullopt;
    }
    http = std::make_unique<httplib::Server>();
    http->set_payload_max_length(MaxRequestBody);
    // Every client asks once or twice at start-up and then talks TCP: a connection is closed
    // after its reply instead of being kept alive, since an idle kept-alive connection holds one
    // of the gate's few worker threads for seconds and many clients starting at once would
    // queue behind them.
    http->set_keep_alive_max_count(1);
    // cpp-httplib's default is SO_REUSEPORT, which lets a second server bind the same port and
    // share its requests without an error. SO_REUSEADDR alone still allows a quick restart.
    // The socket made for listening is kept, so its backlog can be widened once it listens.
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    http->set_socket_options([listening](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (*listening == INVALID_SOCKET) *listening = sock;
    });

    http->Get("/api/ServerAddress.php", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("game") != GameName) {
            ReplyNotHere(response);
            return;
        }
        ReplyBase64Json(response, DiscoveryReply());
    });
    http->Get(GatePath, [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("game") != GameName) {
            ReplyNotHere(response);
            return;
        }
        ReplyBase64Json(response, VersionReply(request.get_param_value("ver")));
    });
    http->Post("/api/bugs.php", [this](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_param("wlog")) {
            response.status = 400;
            response.set_content("missing wlog", "text/plain");
            return;
        }
        const bool stored = bugs.Append(request.remote_addr, request.get_param_value("game"),
                                        request.get_param_value("wlog"));
        response.status = stored ? 200 : 500;
        response.set_content(stored ? "ok" : "not stored", "text/plain");
    });

    int bound = -1;
    if (port == 0) {
        bound = http->bind_to_any_port(bindAddress);
    } else if (http->bind_to_port(bindAddress, port)) {
        bound = port;
    }
    if (bound <= 0) {
        ServerLog::Error("cannot listen for HTTP on " + bindAddress + ":" + std::to_string(port));
        http.reset();
        return std::nullopt;
    }
    httpPort = static_cast<std::uint16_t>(bound);
    // cpp-httplib listens with a backlog of 5. Hundreds of clients starting at once (a load
    // test) overflow it: the kernel drops their connection requests and they time out. Calling
    // listen() again on a listening socket only changes its backlog.
    int accepting = 0;
    socklen_t length = sizeof accepting;
    if (*listening != INVALID_SOCKET &&
        ::getsockopt(*listening, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && accepting == 1)
        ::listen(*listening, SOMAXCONN);

    // stop() only takes effect once the server loop runs, so Start returns after it does.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    worker = std::thread([server = http.get(), finished] {
        server->listen_after_bind();
        finished->store(true);
    });
    while (!http->is_running() && !finished->load()) {
        std::this_thread::yield();
    }
    if (!http->is_running()) {
        ServerLog::Error("the HTTP gate stopped at once");
        worker.join();
        http.reset();
        return std::nullopt;
    }
    ServerLog::Info("HTTP gate listening on " + bindAddress + ":" + std::to_string(httpPort) +
                    ", bug reports to " + bugs.File().string());
    return httpPort;
}

void HttpGate::Stop() {
    if (!http) {
        return;
    }
    http->stop();
    if (worker.joinable()) {
        worker.join();
    }
    http.reset();
}

}  // namespace sw
