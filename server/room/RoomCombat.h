// Attacks in a room: a blow by hand or weapon at the nearest living entity in front of the
// attacker (a weapon may break when it lands), a throw handed to the flights, and the zombie
// form's sprint.
#pragma once

#include "server/room/RoomArea.h"
#include "server/room/RoomCreatures.h"
#include "server/room/RoomFlights.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"

#include <cstdint>
#include <string>

namespace sw {

class RoomCombat {
public:
    // An attack reaches what lies within this angle either side of the attacker's direction.
    static constexpr float AttackHalfAngleCos = 0.5f;  // 60 degrees

    RoomCombat(RoomState& state, RoomOutbox& outbox, RoomArea& area, RoomVitals& vitals,
               RoomCreatures& creatures, RoomFlights& flights)
        : state(state), outbox(outbox), area(area), vitals(vitals), creatures(creatures), flights(flights) {}

    // OTAttack: a blow, or a throw of a weapon that flies.
    void OnAttack(RoomPlayer& player, const std::string& data, double now);
    // ZombieOperate: a zombie sprints at ZombieMaxSpeed for ZombieAddSpeedDuring seconds.
    void OnZombieOperate(RoomPlayer& player, double now);
    // Sprints that are over end: back to the zombie speed.
    void Tick(double now);

private:
    // The entity a blow from the attacker along (dx, dy) reaches within `range`, or 0.
    std::int32_t FindTarget(const RoomPlayer& attacker, float dx, float dy, float range);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    RoomVitals& vitals;
    RoomCreatures& creatures;
    RoomFlights& flights;
};

}  // namespace sw
