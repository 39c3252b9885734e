#include "server/HttpGate.h"

#include "server/GateListener.h"
#include "server/MetricsText.h"
#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/VersionRule.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <chrono>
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

HttpGate::HttpGate(const ServerSettings& settings, std::uint16_t tcpPort, MetricsSource metrics,
                   GameServerSource gameServer)
    : settings(settings),
      tcpPort(tcpPort),
      metrics(std::move(metrics)),
      gameServer(std::move(gameServer)),
      bugs(settings.BugLogPath, settings.Gate.BugLogMaxBytes),
      reports(settings.Gate.ErrorReports) {}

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
    } else if (gameServer) {
        const GameServerAddress chosen = gameServer();
        reply["server"] = chosen.Host;
        reply["port"] = chosen.Port;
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
    http = std::make_unique<GateListener>(settings.Gate);
    http->set_payload_max_length(MaxRequestBody);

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
    if (metrics) {
        http->Get(MetricsPath, [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(metrics(), MetricsText::ContentType);
        });
    }
    http->Post("/api/bugs.php", [this](const httplib::Request& request, httplib::Response& response) {
        const auto now = settings.Gate.Clock ? settings.Gate.Clock() : std::chrono::steady_clock::now();
        const auto verdict = reports.Take(request.remote_addr, now);
        if (!verdict.Allowed) {
            if (verdict.FirstRefusal) {
                ServerLog::Info("error reports from " + request.remote_addr +
                                " refused: too many from this address");
            }
            response.status = 429;
            response.set_content("too many reports", "text/plain");
            return;
        }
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

    const auto bound = http->Open(bindAddress, port);
    if (!bound) {
        http.reset();
        return std::nullopt;
    }
    httpPort = *bound;  // before the workers start: the discovery reply names it
    if (!http->Run()) {
        http.reset();
        httpPort = 0;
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
    http->Close();
    http.reset();
}

}  // namespace sw
