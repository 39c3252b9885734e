// The vitals of a room's players: hunger, thirst and health falling with the online time (and
// its level), eating, damage, the zombie form a human may rise in, and death.
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/RoomArea.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"

#include "PbCfg.pb.h"

#include <cstdint>
#include <string_view>

namespace sw {

class RoomVitals {
public:
    RoomVitals(RoomState& state, RoomOutbox& outbox, RoomArea& area)
        : state(state), outbox(outbox), area(area) {}

    // Every RolePropertyUpdateRate s from its entry, each living player's needs fall (a
    // zombie's health) and its online time grows.
    void Tick(double now);
    // Eats one of an edible prop in the bag: its properties raise the needs and health, capped
    // at the level's maxima.
    void Eat(RoomPlayer& player, std::int32_t prop);
    // Damage by an attacker: a player's blow or throw (`byZombie`: in the zombie form), or a
    // creature's bite.
    void Hurt(RoomPlayer& victim, float damage, bool byZombie, bool byCreature);
    // `cause` is logged with the death ("thirst", "hunger", "creature", "player", "food"), so a
    // run's deaths can be counted by what killed.
    void Die(RoomPlayer& player, std::string_view cause);
    // The zombie level of the player's online time (the last record if none matches), or none.
    const pbcfg::ZombieLevelCfg* ZombieLevel(const PlayerRecord& record) const;

private:
    void UpdateNeeds(RoomPlayer& player, double now);
    void TurnZombie(RoomPlayer& player);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
};

}  // namespace sw
