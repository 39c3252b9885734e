// Finds the game server over HTTP before the TCP connection exists: discovery asks the maker's
// web service for the gate address (three tries), the version query asks that gate whether this
// client may play and where to connect, and its JSON reply goes to the hub's handler. Also posts
// error reports. Both requests run across frames: Update() moves them on, once per frame after
// the HTTP client's poll. Made with an engine, it owns its HTTP client and does both by itself
// in the engine's Input phase.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/HubScreens.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"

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

    // `version` is the client version sent in the version query (Client.Version);
    // `webServiceBase` the maker's web service (scheme, host, port) that discovery and the error
    // report go to. It may name several, comma-separated (the gates of several shards): each
    // discovery try goes to the next, so one that is down costs a try, not the start; the error
    // report goes to the one that answered discovery last (the first before). Polls its own HTTP client and runs Update() every frame of `engine`, until
    // destroyed.
    WebClient(Engine& engine, std::string version, std::string webServiceBase);
    // Driven by hand: the caller polls `http` and calls Update() each frame.
    WebClient(HttpClient& http, std::string version, std::string webServiceBase);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Where the server-address failure box goes, with the restart action as its OK (without
    // screens the failure is only logged).
    void SetScreens(HubScreens hubScreens) { screens = std::move(hubScreens); }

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
    void ShowServerAddressFailedBox();

    std::unique_ptr<HttpClient> ownHttp;
    HttpClient& http;
    Engine* engine = nullptr;
    SystemId pump;
    std::string version;
    std::vector<std::string> webServiceBases;  // at least one
    std::size_t answeringBase = 0;             // the one the error report goes to
    EStep step = EStep::Idle;
    int errTryTimes = 0;
    std::shared_ptr<const HttpExchange> pending;
    ResponseAction onResponse;
    HubScreens screens;
};

}  // namespace sw
