// Finds the game server over HTTP before the TCP connection exists: discovery asks the maker's
// web service for the gate address (three tries), the version query asks that gate whether this
// client may play and where to connect, and its JSON reply goes to the hub's handler. Also posts
// error reports. Both requests run across frames: Update() moves them on, once per frame after
// the HTTP client's poll.
#pragma once

#include "platform/http/HttpClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class WebClient {
public:
    using ResponseAction = std::function<void(const nlohmann::json&)>;

    static constexpr int webTryTimes = 3;
    static constexpr const char* GameName = "shorewild";
    // The game name the error-report endpoint files reports under.
    static constexpr const char* ErrorReportGame = "tilefuse";
    static constexpr std::chrono::milliseconds DiscoveryTimeout{3000};
    static constexpr HttpTimeouts VersionQueryTimeouts{std::chrono::milliseconds{10000},
                                                       std::chrono::milliseconds{30000}};

    // `version` is the client version sent in the version query (Client.Version).
    WebClient(HttpClient& http, std::string version);

    // Discovery, then the version query with the stored gate address and `onResponse`.
    void GetServer(ResponseAction onResponse);
    // The version query to the gate `server` (host or host:port); `onResponse` gets the reply.
    void CheckVer(const std::string& server, ResponseAction onResponse);
    // Stores a discovered gate address that is valid, not empty and new.
    void OnUpdateServerAddr(const std::string& server);
    // Posts the report; the reply is not awaited.
    void SendErrorLog(const std::string& errStr);
    void CollectErr(const std::string& errStr);

    // Moves the running discovery or version query on. Once per frame.
    void Update();
    bool IsRunning() const { return step != EStep::Idle; }

    static std::string VersionQueryUrl(const std::string& server, const std::string& version);

private:
    enum class EStep { Idle, Discovering, Querying };

    void SendDiscovery();
    void OnDiscoveryDone(const HttpResult* result);
    void OnVersionQueryDone(const HttpResult& result);

    HttpClient& http;
    std::string version;
    EStep step = EStep::Idle;
    int errTryTimes = 0;
    std::shared_ptr<const HttpExchange> pending;
    ResponseAction onResponse;
};

}  // namespace sw
