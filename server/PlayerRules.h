// The values a player starts with and starts over with, from the tables: the level record of
// online time 0 gives full health, hunger and thirst; gold is GlobalConfig.InitGold; the bag is
// empty. The client resets its own copy the same way when a restart is accepted.
#pragma once

#include "server/PlayerRecord.h"

#include <string>

namespace sw {

class ServerTables;

class PlayerRules {
public:
    static PlayerRecord NewPlayer(const std::string& name, int initialGems, const ServerTables& tables);
    // Gems, name, room and id stay as they are.
    static void StartOver(PlayerRecord& player, const ServerTables& tables);
};

}  // namespace sw
