// How players move in a room and what they show others: movement and stop reports (held to
// the role's speed over the room's clock and to the island), relayed to those who see the
// mover (moves at most every RoleUpdateRate, batched watcher by watcher), and the hand prop and
// the animations of operating and attacking.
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
    // Movement is paid from a travel allowance (RoomPlayer::Travel) that grows with the room's
    // clock at the role's speed and holds at most MoveWindow seconds of it: a player who stood,
    // walked slower or whose reports were held up (a client frame that ran many fixed steps, a
    // delayed batch on the wire) makes that up at once, and no more. A report may overdraw it by
    // MoveJitter seconds of travel, for reports that come a little early. So over any stretch
    // of time a player covers at most speed x (elapsed + MoveWindow + MoveJitter), however many
    // reports it sends; a step beyond the allowance is shortened to it.
    static constexpr double MoveWindow = 2.0;
    static constexpr double MoveJitter = 0.1;  // a report interval of the client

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
    // Takes a reported point, shortened to the player's travel allowance and held on the island.
    void ApplyReport(RoomPlayer& player, float x, float y, double now);

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    const RoomResources& resources;
};

}  // namespace sw
