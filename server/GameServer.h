// The TCP game server: accepts connections on one port, runs every connection on one network
// thread (one io_context), and dispatches each received command to the one handler registered
// for it, after checking what the command needs of its sender (a passed version check, a
// login). Unknown commands are ignored; a handler that throws is logged and the connection
// goes on. Each connection's frames pass its frame budget first (FloodLimits): beyond it they
// are dropped, and a connection that goes on sending beyond it is closed. Handlers are
// registered before Start and run on the network thread.
#pragma once

#include "server/FloodLimits.h"
#include "server/IdleLimits.h"
#include "server/Session.h"
#include "platform/tcp/NetSimSettings.h"

#include "Protocol.pb.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sw {

enum class EAccess {
    Anyone,          // ping and the version check itself
    VersionChecked,  // registration and login
    LoggedIn,        // everything that acts for an account
};

class GameServer {
public:
    using Handler = std::function<void(Session&, std::span<const std::uint8_t> payload)>;
    using CloseListener = std::function<void(Session&)>;

    GameServer();
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    void Register(protocol::EClientMsg cmd, EAccess access, Handler handler);
    // Before Start.
    void SetIdleLimits(IdleLimits limits);
    void SetFloodLimits(FloodLimits limits);
    // Every connection's frames cross the network simulator, each with its own stream of the
    // settings' seed (from the connection's id).
    void SetNetSim(std::optional<NetSimSettings> settings) { netSim = settings; }
    const FloodLimits& Flood() const { return flood; }
    // The idle clock (IdleLimits::Clock, or the steady clock): what the idle limits, the frame
    // budgets and the registration limits are measured on.
    std::chrono::steady_clock::time_point Now() const;
    // Frames dropped beyond their connection's budget since Start; any thread.
    std::uint64_t DroppedFrames() const { return droppedFrames.load(std::memory_order_relaxed); }
    // For the metrics, any thread: frames received and written since Start, accounts logged in
    // now, game connections open now (players in play and those still logging in or
    // registering), and logins that closed an older connection of the same account.
    std::uint64_t ReceivedFrames() const { return receivedFrames.load(std::memory_order_relaxed); }
    std::uint64_t SentFrames() const { return sentFrames.load(std::memory_order_relaxed); }
    std::size_t PlayersOnline() const { return playersOnline.load(std::memory_order_relaxed); }
    std::size_t ConnectionsOpen() const { return connectionsOpen.load(std::memory_order_relaxed); }
    std::uint64_t LoginTakeOvers() const { return loginTakeOvers.load(std::memory_order_relaxed); }
    // Closes (and logs) every connection past its idle limit, now. Runs on the network thread
    // by itself every CheckPeriod; from another thread it waits until the check has run.
    void CloseIdleConnections();
    // Called for every connection that closes, before it is forgotten.
    void AddCloseListener(CloseListener listener);

    // Binds and starts the network thread; the bound port (useful with port 0), or nullopt
    // (logged) when the address cannot be bound.
    std::optional<std::uint16_t> Start(const std::string& bindAddress, std::uint16_t port);
    // Closes every connection and the listener, and joins the network thread.
    void Stop();

    // Makes `session` the one connection of `accountId`: an older connection of the same
    // account is closed (the newest login wins). Called before the session's State.Player is
    // set to the account, so a connection that changes accounts gives up the old one.
    void BindAccount(Session& session, std::int64_t accountId);

    // Hands one received command to its handler as if `session` had sent it: the access check,
    // the handler and its error handling. Network thread only (the fuzz target calls it
    // directly on its own thread, with no network thread running).
    void Dispatch(Session& session, std::int16_t cmd, std::span<const std::uint8_t> payload);

    // Runs `task` on the network thread (for callers outside it).
    void Post(std::function<void()> task);
    // The network thread's context, for timers of room logic.
    asio::io_context& Io() { return io; }
    // An open connection by id (Room::Players holds ids), or nullptr. Network thread only.
    Session* FindSession(std::uint64_t id);
    // The open connection logged in to `accountId`, or nullptr. Network thread only.
    Session* FindAccountSession(std::int64_t accountId);
    // The accounts with a connection logged in. Network thread only.
    std::vector<std::int64_t> AccountsInPlay() const;

private:
    struct Route {
        EAccess Access;
        Handler Call;
    };

    void Accept();
    // Takes a received frame out of its connection's budget: false when it is to be dropped
    // (the connection may have been closed for it).
    bool Admit(Session& session);
    void Forget(Session& session);
    void ScheduleIdleCheck();
    void CheckIdle();

    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;
    asio::steady_timer idleTimer;
    IdleLimits idleLimits;
    FloodLimits flood;
    std::optional<NetSimSettings> netSim;
    std::atomic<std::uint64_t> droppedFrames{0};
    std::atomic<std::uint64_t> receivedFrames{0};
    std::atomic<std::uint64_t> sentFrames{0};
    std::atomic<std::size_t> playersOnline{0};  // sessionOfAccount's size
    std::atomic<std::size_t> connectionsOpen{0};  // sessions' size
    std::atomic<std::uint64_t> loginTakeOvers{0};
    std::thread worker;
    std::unordered_map<std::int16_t, Route> routes;
    std::vector<CloseListener> closeListeners;
    // Looked up for every frame a room sends (hundreds of thousands a second in a crowd).
    std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions;
    std::unordered_map<std::int64_t, std::uint64_t> sessionOfAccount;
    std::uint64_t nextSessionId = 1;
    // Set and cleared by the owner's thread (Start, Stop), read by the idle check on the network
    // thread.
    std::atomic<bool> running{false};
};

// Parses a payload into `message`; false, with the command and the connection named in the
// log, when it does not parse (logged within the connection's MaxLogLines). An empty payload is
// a message with every field at its default.
bool ParsePayload(Session& session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload,
                  google::protobuf::MessageLite& message);

// Logs `text` (info or error) unless `session` has used up its SessionState::MaxLogLines; the
// last line it may log says that the rest are left out.
void LogForConnection(Session& session, bool isError, const std::string& text);

}  // namespace sw
