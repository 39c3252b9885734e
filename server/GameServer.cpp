#include "server/GameServer.h"

#include "server/ServerLog.h"

#include <google/protobuf/message_lite.h>

#include <exception>
#include <future>
#include <sstream>

namespace sw {

namespace {

std::string CmdName(std::int16_t cmd) {
    if (protocol::EClientMsg_IsValid(cmd)) {
        return protocol::EClientMsg_Name(static_cast<protocol::EClientMsg>(cmd));
    }
    return std::to_string(cmd);
}

// Fractions are kept: 1500 ms gives "1.5" and 30000 ms gives "30".
std::string SecondsText(std::chrono::milliseconds time) {
    std::ostringstream out;
    out << static_cast<double>(time.count()) / 1000.0;
    return out.str();
}

}  // namespace

bool ParsePayload(Session& session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload,
                  google::protobuf::MessageLite& message) {
    if (!message.ParseFromArray(payload.data(), static_cast<int>(payload.size()))) {
        LogForConnection(session, true,
                         "payload of " + CmdName(cmd) + " does not parse as " + message.GetTypeName() +
                             " (connection " + std::to_string(session.Id()) + ")");
        return false;
    }
    return true;
}

void LogForConnection(Session& session, bool isError, const std::string& text) {
    int& logged = session.State.LinesLogged;
    if (logged >= SessionState::MaxLogLines) {
        return;
    }
    ++logged;
    const std::string line = logged == SessionState::MaxLogLines
                                 ? text + "; further lines of this connection are not logged"
                                 : text;
    if (isError) {
        ServerLog::Error(line);
    } else {
        ServerLog::Info(line);
    }
}

GameServer::GameServer() : acceptor(io), acceptRetry(io), idleTimer(io) {}

GameServer::~GameServer() {
    Stop();
}

// Registering a command a second time replaces its earlier route.
void GameServer::Register(protocol::EClientMsg cmd, EAccess access, Handler handler) {
    routes[static_cast<std::int16_t>(cmd)] = {access, std::move(handler)};
}

void GameServer::SetIdleLimits(IdleLimits limits) {
    idleLimits = std::move(limits);
}

void GameServer::SetFloodLimits(FloodLimits limits) {
    flood = limits;
}

std::chrono::steady_clock::time_point GameServer::Now() const {
    // Session timestamps and idle checks both come through here, so the differences in CheckIdle
    // are taken on one clock.
    return idleLimits.Clock ? idleLimits.Clock() : std::chrono::steady_clock::now();
}

void GameServer::ScheduleIdleCheck() {
    idleTimer.expires_after(idleLimits.CheckPeriod);
    idleTimer.async_wait([this](std::error_code error) {
        // Cancelling the timer arrives here as an error and ends the chain; otherwise each check
        // arms the next one.
        if (error || !running) {
            return;
        }
        CheckIdle();
        ScheduleIdleCheck();
    });
}

void GameServer::CheckIdle() {
    const auto now = Now();
    auto open = sessions;  // a close removes the session from the map
    for (auto& [id, session] : open) {
        // The copied map keeps every session alive during the loop, but closing one may have led
        // to another being closed already.
        if (!session->IsOpen()) {
            continue;
        }
        const SessionState& state = session->State;
        // Before the version check only the connection's age counts: with a 10 s handshake limit,
        // a client that keeps sending other commands is still closed at the first check after 10
        // s. Afterwards the silence since LastHeard counts instead.
        if (!state.VersionAccepted && now - state.OpenedAt >= idleLimits.Handshake) {
            session->Close("no version check within " + SecondsText(idleLimits.Handshake) + " s");
        } else if (state.VersionAccepted && now - state.LastHeard >= idleLimits.Idle) {
            session->Close("nothing received for " + SecondsText(idleLimits.Idle) + " s");
        }
    }
}

void GameServer::CloseIdleConnections() {
    // On the network thread the check must run directly, since waiting there would block the
    // thread that has to run the posted task. When the server is not running, nothing would pick
    // the task up.
    if (!running || worker.get_id() == std::this_thread::get_id()) {
        CheckIdle();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(io, [this, &done] {
        CheckIdle();
        done.set_value();
    });
    finished.wait();
}

void GameServer::AddCloseListener(CloseListener listener) {
    closeListeners.push_back(std::move(listener));
}

std::optional<std::uint16_t> GameServer::Start(const std::string& bindAddress, std::uint16_t port) {
    std::error_code error;
    const auto address = asio::ip::make_address(bindAddress, error);
    if (error) {
        ServerLog::Error("bad bind address " + bindAddress + ": " + error.message());
        return std::nullopt;
    }
    const asio::ip::tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol(), error);
    // Each step runs only while `error` is clear, so the message below reports the first failure.
    if (!error) {
        acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        ServerLog::Error("cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " +
                         error.message());
        acceptor.close(error);
        return std::nullopt;
    }
    // Read back from the socket because port 0 lets the system choose one.
    const std::uint16_t bound = acceptor.local_endpoint(error).port();
    running = true;
    // The accept and the timer are queued before the thread starts, because run() returns at once
    // when it has no work.
    Accept();
    ScheduleIdleCheck();
    worker = std::thread([this] { io.run(); });
    ServerLog::Info("game server listening on " + bindAddress + ":" + std::to_string(bound));
    return bound;
}

void GameServer::Stop() {
    if (!running.exchange(false)) {
        return;
    }
    // Closing everything on the network thread lets every pending operation finish as
    // aborted, after which run() returns by itself.
    asio::post(io, [this] {
        std::error_code ignored;
        acceptor.close(ignored);
        acceptRetry.cancel();
        idleTimer.cancel();
        auto open = sessions;
        for (auto& [id, session] : open) {
            session->Close("server stopping");
        }
    });
    if (worker.joinable()) {
        worker.join();
    }
    sessions.clear();
    sessionOfAccount.clear();
    connectionsOpen.store(0, std::memory_order_relaxed);
}

void GameServer::Post(std::function<void()> task) {
    asio::post(io, std::move(task));
}

// The map keeps ownership, so the pointer is good only until the session is forgotten; keep the id
// and look it up again later. A closed session still in the map counts as absent.
Session* GameServer::FindSession(std::uint64_t id) {
    const auto found = sessions.find(id);
    return found == sessions.end() || !found->second->IsOpen() ? nullptr : found->second.get();
}

Session* GameServer::FindAccountSession(std::int64_t accountId) {
    const auto bound = sessionOfAccount.find(accountId);
    return bound == sessionOfAccount.end() ? nullptr : FindSession(bound->second);
}

std::vector<std::int64_t> GameServer::AccountsInPlay() const {
    std::vector<std::int64_t> accounts;
    accounts.reserve(sessionOfAccount.size());
    for (const auto& [account, session] : sessionOfAccount) {
        accounts.push_back(account);
    }
    return accounts;
}

void GameServer::Accept() {
    acceptor.async_accept([this](std::error_code error, asio::ip::tcp::socket socket) {
        if (error) {
            if (error != asio::error::operation_aborted && acceptor.is_open()) {
                // Out of descriptors and the like: wait a moment instead of spinning.
                ServerLog::Error("accept failed: " + error.message());
                acceptRetry.expires_after(std::chrono::milliseconds(200));
                acceptRetry.async_wait([this](std::error_code waitError) {
                    if (!waitError && acceptor.is_open()) {
                        Accept();
                    }
                });
            }
            return;
        }
        const std::uint64_t id = nextSessionId++;
        auto session = std::make_shared<Session>(
            id, std::move(socket),
            [this](Session& s, std::int16_t cmd, std::span<const std::uint8_t> payload) {
                receivedFrames.fetch_add(1, std::memory_order_relaxed);
                if (Admit(s)) {
                    Dispatch(s, cmd, payload);
                }
            },
            [this](Session& s) { Forget(s); });
        session->CountSentFrames(sentFrames);
        if (netSim) {
            NetSimSettings own = *netSim;
            own.Seed = NetSimSettings::StreamSeed(netSim->Seed, id);
            session->SimulateNetwork(own);
        }
        session->State.OpenedAt = Now();
        session->State.LastHeard = session->State.OpenedAt;
        sessions[id] = session;
        connectionsOpen.store(sessions.size(), std::memory_order_relaxed);
        ServerLog::Info("connection " + std::to_string(id) + " from " + session->Peer());
        session->Start();
        Accept();
    });
}

bool GameServer::Admit(Session& session) {
    FrameBudget& budget = session.State.Frames;
    switch (budget.Take(flood, Now())) {
        case EFrameVerdict::Handle:
            return true;
        case EFrameVerdict::Drop:
            droppedFrames.fetch_add(1, std::memory_order_relaxed);
            return false;
        case EFrameVerdict::Close:
            droppedFrames.fetch_add(1, std::memory_order_relaxed);
            session.Close("over its frame budget: more than " + std::to_string(flood.MaxDrops) +
                          " frames dropped within " + SecondsText(flood.DropWindow) + " s (" +
                          std::to_string(budget.Dropped()) + " dropped in all)");
            return false;
    }
    return false;
}

void GameServer::Dispatch(Session& session, std::int16_t cmd, std::span<const std::uint8_t> payload) {
    // A reply that failed closes the connection mid-input; what it sent after that is not acted
    // on (a room entry would leave a player behind that no close would remove).
    if (!session.IsOpen()) {
        return;
    }
    session.State.LastHeard = Now();
    const auto route = routes.find(cmd);
    if (route == routes.end()) {
        return;  // commands the server does not serve are dropped, as the client drops them
    }
    const bool allowed = route->second.Access == EAccess::Anyone ||
                         (route->second.Access == EAccess::VersionChecked && session.State.VersionAccepted) ||
                         (route->second.Access == EAccess::LoggedIn && session.State.VersionAccepted &&
                          session.State.Player != nullptr);
    if (!allowed) {
        LogForConnection(session, false,
                         "connection " + std::to_string(session.Id()) + ": " + CmdName(cmd) +
                             (session.State.VersionAccepted ? " before login, ignored"
                                                            : " before the version check, ignored"));
        return;
    }
    try {
        route->second.Call(session, payload);
    } catch (const std::exception& error) {
        ServerLog::Error(CmdName(cmd) + ": " + error.what());
    }
}

void GameServer::BindAccount(Session& session, std::int64_t accountId) {
    if (session.State.Player && session.State.Player->Id != accountId) {
        const auto own = sessionOfAccount.find(session.State.Player->Id);
        if (own != sessionOfAccount.end() && own->second == session.Id()) {
            sessionOfAccount.erase(own);
        }
    }
    const auto previous = sessionOfAccount.find(accountId);
    if (previous != sessionOfAccount.end() && previous->second != session.Id()) {
        const auto older = sessions.find(previous->second);
        if (older != sessions.end()) {
            loginTakeOvers.fetch_add(1, std::memory_order_relaxed);
            older->second->Close("account logged in on another connection");
        }
    }
    sessionOfAccount[accountId] = session.Id();
    playersOnline.store(sessionOfAccount.size(), std::memory_order_relaxed);
}

void GameServer::Forget(Session& session) {
    for (const auto& listener : closeListeners) {
        listener(session);
    }
    if (session.State.Player) {
        const auto bound = sessionOfAccount.find(session.State.Player->Id);
        if (bound != sessionOfAccount.end() && bound->second == session.Id()) {
            sessionOfAccount.erase(bound);
        }
    }
    playersOnline.store(sessionOfAccount.size(), std::memory_order_relaxed);
    sessions.erase(session.Id());
    connectionsOpen.store(sessions.size(), std::memory_order_relaxed);
}

}  // namespace sw
