// How players move in a room and what they show others: movement and stop reports (held to
// the role's speed and the island), relayed to those who see the mover (moves at most every
// RoleUpdateRate, batched watcher by watcher), and the hand prop and the animations of
// operating and attacking.
#pragma once

#include "server/room/RoomArea.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomResources.h"
#include "server/room/RoomState.h"

#include <string>

namespace sw {

class RoomMovement {
public:
    // How far a movement report may go beyond speed x elapsed time x 1.5, in world units.
    static constexpr float MoveSlack = 0.5f;

    RoomMovement(RoomState& state, RoomOutbox& outbox, RoomArea& area, const RoomResources& resources)
        : state(state), outbox(outbox), area(area), resources(resources) {}

    // Move: the position is taken at once; the move is relayed on a tick.
    void OnMove(RoomPlayer& player, const std::string& data, double now);
    // StopMove: relayed at once, and supersedes a move not yet relayed.
    void OnStopMove(RoomPlayer& player, const std::string& data, double now);
    void OnShowHandProp(RoomPlayer& player, const std::string& data);
    void OnOperateAnime(RoomPlayer& player, const std::string& data);
    void OnAttackAnime(RoomPlayer& player, const std::string& data);
    // The newest move of every player whose last relay is RoleUpdateRate or more ago goes to
    // those who see it.
    void Tick(double now);

private:
    // Takes a reported point, shortened to what the role's speed allows and held on the island.
    void ApplyReport(RoomPlayer& player, float x, float y, double now);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    const RoomResources& resources;
};

}  // namespace sw
