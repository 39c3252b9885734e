// The creatures of a room: spawn points keep their count alive, and each creature idles,
// wanders its area, chases and bites players who come near, runs away when badly hurt, dies
// and leaves what its kind leaves. Every change of action goes to the players who see it. The
// creatures themselves live in the room's state, where the area of interest reads them.
#pragma once

#include "server/room/Creature.h"
#include "server/room/RoomArea.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomResources.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sw {

class RoomCreatures {
public:
    // A creature below this share of its health runs away.
    static constexpr float RunAwayShare = 1.0f / 3.0f;
    // Idle and wander spells of a creature without a target, in seconds.
    static constexpr double IdleMin = 2.0, IdleMax = 5.0;

    RoomCreatures(RoomState& state, RoomOutbox& outbox, RoomArea& area, RoomVitals& vitals,
                  RoomResources& resources)
        : state(state), outbox(outbox), area(area), vitals(vitals), resources(resources) {}

    // The spawn points bring what is due (all of their count at the first tick), then every
    // creature acts for `dt` seconds.
    void Tick(double now, double dt);
    // Damage by a blow or a thrown prop of `attacker`: a badly hurt creature runs away from
    // it, a dead one leaves its kind's leftovers and is replaced after its spawn time.
    void Hurt(Creature& creature, float damage, std::int32_t attacker, double now);
    // Puts a creature at a point (held on the island).
    void Place(std::int32_t id, float x, float y);

private:
    void Spawn(double now);
    void Think(Creature& creature, double now, double dt);
    // Sets the action and tells the players who see the creature (kept for newcomers).
    void Act(Creature& creature, protocol::EAIAction action, const google::protobuf::MessageLite* data);
    void StartWander(Creature& creature, double now);
    void StartIdle(Creature& creature, double now);
    void StartChase(Creature& creature, const RoomPlayer& target);
    void StartRunAway(Creature& creature, float fromX, float fromY);
    // Moves the creature toward (x, y) at its speed; true when it got there.
    bool Walk(Creature& creature, float x, float y, double dt);
    // Keeps a point on the island and within the creature's reach of its spawn point.
    std::pair<float, float> Bound(const Creature& creature, float x, float y) const;
    RoomPlayer* NearestPrey(const Creature& creature, float range);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    RoomVitals& vitals;
    RoomResources& resources;
    struct SpawnState {
        int Alive = 0;
        std::vector<double> RespawnAt;  // deaths waiting for their respawn time
        bool Started = false;
    };
    std::vector<SpawnState> spawns;  // by spawn point of map_init_cfg
};

}  // namespace sw
