#include "server/PlayerRules.h"

#include "server/ServerTables.h"
#include "server/room/PlayerBag.h"

namespace sw {

PlayerRecord PlayerRules::NewPlayer(const std::string& name, int initialGems, const ServerTables& tables) {
    PlayerRecord player;
    player.Name = name;
    player.Gem = initialGems;
    StartOver(player, tables);
    return player;
}

void PlayerRules::StartOver(PlayerRecord& player, const ServerTables& tables) {
    const auto& level = tables.LevelFor(0);
    player.OnlineTime = 0;
    player.CurBlood = level.maxblood();
    player.Thirst = level.maxthirst();
    player.Hunger = level.maxhunger();
    player.Gold = tables.Global.initgold();
    // The starting kit of the global table: what carries a player to the first water and tools.
    PlayerBag bag;
    for (const auto& item : tables.Global.startkit()) {
        bag.Add(item.type(), item.count());
    }
    player.BagData = tables.Global.startkit().empty() ? std::string() : bag.Write();
}

}  // namespace sw
