// The commands of a connection before it reaches the lobby: the version check, the ping,
// registration (a name of 2 to 8 UTF-16 units, unique; answered with a fresh cookie) and login
// by cookie (answered with the player record and the sold-goods mails not delivered before).
// Registration and login run their database work on the account worker; the reply goes out
// when it is done (a registration only once it is durable). Registrations are limited per
// connection and per address (FloodLimits); one beyond a limit is refused like any other. A
// login takes over the account's live record (LiveRecords::Claim) and answers once it holds it.
// Among the servers of one PostgreSQL database a login also takes the account's lease
// (AccountStore::TakeLease); when another server held it, that server is told to save and close
// the account's session, and the login waits for its word (or LeaseWait, for a server that died)
// before it reads the record again, so nothing the other server was saving is lost or undone.
#pragma once

#include "server/AddressLimiter.h"
#include "server/PlayerRecord.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

class AccountWorker;
class GameServer;
class LiveRecords;
class Lobby;
class ServerTables;
class Session;
struct ServerSettings;

class GateService {
public:
    // Registers its commands on `server`; every reference must outlive the service.
    GateService(GameServer& server, AccountWorker& accounts, LiveRecords& records, Lobby& lobby,
                const ServerTables& tables, const ServerSettings& settings);

    // How long a login waits for the server that held the account's lease.
    static constexpr std::chrono::seconds LeaseWait{3};

    // Network thread. Another server took the lease of `player`: its session here, if any, is
    // closed (it leaves its room, its last save is queued), and once the account's writes are
    // done the other server is told (AccountStore::TellReleased).
    void TakeOver(std::int64_t player);
    // Network thread. After this server's listening connection was lost, take-overs may have gone
    // by unheard: each account in play whose lease another server holds now is taken over as
    // if it had been heard.
    void CheckLeases();
    // Network thread. Another server has released `player`: logins waiting for it go on.
    void Released(std::int64_t player);
    // Logins that took an account's lease from another server, since the start (any thread).
    std::uint64_t LeaseTakeOvers() const { return leaseTakeOvers.load(std::memory_order_relaxed); }

private:
    void OnCheckVersion(Session& session, const std::string& version);
    // Takes one registration out of the connection's and the address's limits; false (logged
    // within limits) when either is used up.
    bool MayRegister(Session& session);
    void OnRegister(Session& session, const std::string& payload);
    // `resumed`: the login already waited for another server's release once; it does not wait
    // again.
    void OnLogin(Session& session, const std::string& cookie, bool resumed = false);
    void AwaitRelease(Session& session, const std::string& cookie, std::int64_t player);
    void Resume(std::int64_t player, std::uint64_t ticket);
    void OnLoginFound(Session& session, PlayerRecord player, std::vector<MailRecord> mails);
    // The session holds the account's live record: the reply, and the mails marked delivered.
    void LoggedIn(Session& session, const std::vector<MailRecord>& mails);

    GameServer& server;
    AccountWorker& accounts;
    LiveRecords& records;
    Lobby& lobby;
    const ServerTables& tables;
    const ServerSettings& settings;
    AddressLimiter registrationsByAddress;

    struct ReleaseWait {
        std::uint64_t Ticket = 0;
        std::weak_ptr<Session> Waiting;
        std::string Cookie;  // the secret of the login, kept only while it waits
        std::shared_ptr<asio::steady_timer> Timer;
    };
    std::unordered_multimap<std::int64_t, ReleaseWait> awaitingRelease;
    std::uint64_t nextTicket = 1;
    std::atomic<std::uint64_t> leaseTakeOvers{0};
};

}  // namespace sw
