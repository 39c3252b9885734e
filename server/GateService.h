// The commands of a connection before it reaches the lobby: the version check, the ping,
// registration (a name of 2 to 8 UTF-16 units, unique; answered with a fresh cookie) and login
// by cookie (answered with the player record and the sold-goods mails not delivered before).
// Registration and login run their database work on the account worker; the reply goes out
// when it is done (a registration only once it is durable). Registrations are limited per
// connection and per address (FloodLimits); one beyond a limit is refused like any other. A
// login takes over the account's live record (LiveRecords::Claim) and answers once it holds it.
#pragma once

#include "server/AddressLimiter.h"
#include "server/PlayerRecord.h"

#include <string>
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

private:
    void OnCheckVersion(Session& session, const std::string& version);
    // Takes one registration out of the connection's and the address's limits; false (logged
    // within limits) when either is used up.
    bool MayRegister(Session& session);
    void OnRegister(Session& session, const std::string& payload);
    void OnLogin(Session& session, const std::string& cookie);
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
};

}  // namespace sw
