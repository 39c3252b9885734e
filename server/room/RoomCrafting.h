// What a player does with its bag in a room besides gathering, eating and fighting: crafting by
// a formula, dropping a stack, and the market's glue (a sale or a purchase changed the record's
// bag outside the room rules, so the bag kept parsed is read again).
#pragma once

#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"

#include "Protocol.pb.h"

#include <string>

namespace sw {

class RoomCrafting {
public:
    RoomCrafting(RoomState& state, RoomOutbox& outbox) : state(state), outbox(outbox) {}

    // MakeProp: answers PropMakeResp (a refusal charges nothing), then UpdateRoleData.
    void OnMakeProp(RoomPlayer& player, const protocol::PropMake& request);
    // DropProp: the whole stack leaves the bag; answers DropPropResp.
    void OnDropProp(RoomPlayer& player, const std::string& data);
    // Reads the bag again from the record, and empties the hand if the prop in it is gone.
    void ReloadBag(RoomPlayer& player);

private:
    RoomState& state;
    RoomOutbox& outbox;
};

}  // namespace sw
