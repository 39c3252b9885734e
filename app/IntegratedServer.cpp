#include "app/IntegratedServer.h"

#include "platform/core/Log.h"
#include "server/LocalServer.h"
#include "server/ServerSettings.h"

#include <chrono>

namespace sw {

// Constructor and destructor are defined here because the header only forward-declares
// LocalServer, and unique_ptr needs the full type to delete it.
IntegratedServer::IntegratedServer() = default;
IntegratedServer::~IntegratedServer() { Stop(); }

std::optional<std::string> IntegratedServer::Start(const std::filesystem::path& profileDir,
                                                   const std::filesystem::path& assetsDir,
                                                   std::optional<std::uint64_t> roomSeed,
                                                   std::function<double()> clock) {
    // Free loopback ports every run, so several clients on one machine never collide; the
    // database lives in the player's profile.
    ServerSettings settings = ServerSettings::Integrated(profileDir, assetsDir);
    settings.RoomSeed = roomSeed;
    if (clock) {
        // The limits a connection plays by are counted on the same clock as the rooms, so a run
        // faster than the wall clock neither floods the frame budget nor idles out.
        settings.Idle.Clock = [start = std::chrono::steady_clock::now(), clock] {
            return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(clock()));
        };
        settings.RoomClock = std::move(clock);
    }

    auto candidate = std::make_unique<LocalServer>(settings);
    if (!candidate->Start()) {
        std::string reason = "the integrated server did not start (see the log above)";
        Log::Error("Integrated server: " + reason);
        return reason;
    }
    server = std::move(candidate);
    Log::Info("Integrated server: gate " + server->GateAddress());
    return std::nullopt;
}

void IntegratedServer::TickRooms() {
    if (server) server->TickRooms();
}

void IntegratedServer::Stop() {
    if (server) server->Stop();
    server.reset();
}

std::string IntegratedServer::WebServiceBase() const { return server ? server->WebServiceBase() : std::string(); }
std::string IntegratedServer::GateAddress() const { return server ? server->GateAddress() : std::string(); }

}  // namespace sw
