// The local server run inside the client, the way single-player games run an integrated
// server: started on free loopback ports with its database in the player's profile, stopped
// when the client ends. The client then discovers it like any deployment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw {

class LocalServer;

class IntegratedServer {
public:
    IntegratedServer();
    ~IntegratedServer();
    IntegratedServer(const IntegratedServer&) = delete;
    IntegratedServer& operator=(const IntegratedServer&) = delete;

    // Starts the server; on failure the reason (also logged) and nothing left running. With a
    // room seed the rooms roll the same for the same play (ServerSettings::RoomSeed). With a
    // clock (seconds, never going back) the rooms and the connections' idle and flood limits
    // play by it instead of the steady clock, and the caller ticks the rooms (TickRooms).
    std::optional<std::string> Start(const std::filesystem::path& profileDir,
                                     const std::filesystem::path& assetsDir,
                                     std::optional<std::uint64_t> roomSeed = std::nullopt,
                                     std::function<double()> clock = {});
    void Stop();
    // One tick of every room with players, waited for (a caller that gave Start a clock).
    void TickRooms();

    // "http://127.0.0.1:port": where discovery and error reports go. Empty while stopped.
    std::string WebServiceBase() const;
    // "127.0.0.1:port": the gate's address. Empty while stopped.
    std::string GateAddress() const;

private:
    std::unique_ptr<LocalServer> server;
};

}  // namespace sw
