// The HTTP side of the server, on cpp-httplib:
//   GET  /api/ServerAddress.php?game=shorewild  discovery: {"server": gate host:port}
//   GET  /gate?game=shorewild&ver=V             version query: {"server", "port"}, or
//                                               {"maintain": notice}, or {"newver": url}
//   POST /api/bugs.php (form: game, wlog)       error report, appended to the bug log
//   GET  /metrics                               the server's metrics, Prometheus text format
// Replies of the two queries are JSON objects sent as standard Base64 text. Another game name
// is answered "404", which the client treats as "no answer here". Error reports beyond an
// address's limit are answered 429. The connections themselves (deadlines, the queue, the
// caps per address) are GateListener's.
#pragma once

#include "server/AddressLimiter.h"
#include "server/BugLog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw {

struct ServerSettings;

class GateListener;

class HttpGate {
public:
    static constexpr const char* GameName = "shorewild";
    static constexpr const char* GatePath = "/gate";
    static constexpr const char* MetricsPath = "/metrics";
    // The metrics page, made on a gate worker for each request (any thread).
    using MetricsSource = std::function<std::string()>;
    // The game server a version query names (any thread): another shard's in a cluster.
    struct GameServerAddress {
        std::string Host;
        std::uint16_t Port = 0;
    };
    using GameServerSource = std::function<GameServerAddress()>;

    // `settings` must outlive the gate; `tcpPort` is the game server's bound port; `metrics`
    // empty: /metrics is not served (404); `gameServer` empty: the version query names this
    // server's own game server (PublicHost, tcpPort).
    HttpGate(const ServerSettings& settings, std::uint16_t tcpPort, MetricsSource metrics = {},
             GameServerSource gameServer = {});
    ~HttpGate();
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    // Binds (port 0: any free port) and serves on its own threads; the bound port, or nullopt
    // (logged) when the address cannot be bound.
    std::optional<std::uint16_t> Start(const std::string& bindAddress, std::uint16_t port);
    void Stop();

    // The JSON objects of the two queries, before Base64 (also used by tests and tools).
    std::string DiscoveryReply() const;
    std::string VersionReply(const std::string& clientVersion) const;

    static std::string Base64(const std::string& bytes);

    // See BugLog::Reopen.
    bool ReopenBugLog() { return bugs.Reopen(); }

private:
    const ServerSettings& settings;
    std::uint16_t tcpPort;
    std::uint16_t httpPort = 0;
    MetricsSource metrics;
    GameServerSource gameServer;
    BugLog bugs;
    AddressLimiter reports;
    std::unique_ptr<GateListener> http;
};

}  // namespace sw
