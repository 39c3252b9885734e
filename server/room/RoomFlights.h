// Thrown props on their way: a throw leaves the thrower's bag, moves on the room's tick at its
// FlySpeed and ends at the first living entity its path meets (the thrower excepted), with the
// weapon's Power as damage, or at its MaxFlyDistance or the island's edge.
#pragma once

#include "server/room/RoomArea.h"
#include "server/room/RoomCreatures.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"
#include "server/room/RoomVitals.h"

#include "PbCfg.pb.h"
#include "Protocol.pb.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sw {

struct Flight {
    std::int32_t ID = 0;
    std::int32_t Prop = 0;
    std::uint64_t Thrower = 0;  // session
    std::int32_t ThrowerEntity = 0;
    pbcomm::ERoleForm ThrowerForm = pbcomm::FormHuman;
    float X = 0;
    float Y = 0;
    float Dx = 0;  // unit direction
    float Dy = 0;
    float Speed = 0;
    float Left = 0;  // distance still to fly
    float Power = 0;
    std::vector<std::uint64_t> Watchers;  // sessions told of the throw
};

class RoomFlights {
public:
    // How far a thrown prop may pass beside an entity and still hit it, beyond its collider.
    static constexpr float HitSlack = 0.3f;

    RoomFlights(RoomState& state, RoomOutbox& outbox, RoomArea& area, RoomVitals& vitals,
                RoomCreatures& creatures)
        : state(state), outbox(outbox), area(area), vitals(vitals), creatures(creatures) {}

    // One `weapon` (a prop with a FlySpeed) leaves the thrower's bag and flies along the unit
    // direction (dx, dy); `result` (the attack's answer) gets the flight's id and goes to those
    // who see the thrower and to the thrower.
    void Throw(RoomPlayer& thrower, const pbcfg::PropCfg& weapon, float dx, float dy,
               protocol::OpAttackResp& result);
    // Every flight moves `dt` seconds on; those that end are told to the players told of the throw.
    void Tick(double now, double dt);

    const std::map<std::int32_t, Flight>& All() const { return flights; }

private:
    void End(const Flight& flight, std::int32_t target);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    RoomVitals& vitals;
    RoomCreatures& creatures;
    std::map<std::int32_t, Flight> flights;  // by id
};

}  // namespace sw
