// The commands of a connection before it reaches the lobby: the version check, the ping,
// registration (a name of 2 to 8 UTF-16 units, unique; answered with a fresh cookie) and login
// by cookie (answered with the player record and the sold-goods mails not delivered before).
#pragma once

#include <string>

namespace sw {

class AccountStore;
class GameServer;
class Lobby;
class ServerTables;
class Session;
struct ServerSettings;

class GateService {
public:
    // Registers its commands on `server`; every reference must outlive the service.
    GateService(GameServer& server, AccountStore& store, Lobby& lobby, const ServerTables& tables,
                const ServerSettings& settings);

private:
    void OnCheckVersion(Session& session, const std::string& version);
    void OnRegister(Session& session, const std::string& payload);
    void OnLogin(Session& session, const std::string& cookie);

    GameServer& server;
    AccountStore& store;
    Lobby& lobby;
    const ServerTables& tables;
    const ServerSettings& settings;
};

}  // namespace sw
