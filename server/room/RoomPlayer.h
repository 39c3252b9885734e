// A player in a room: where it stands, its form and hand, its bag kept parsed, what its client
// has been told of (the area of interest's state for it), how far it may still move, and the
// times its relays, needs, operations, attacks and log lines are counted from.
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/AoiGrid.h"
#include "server/room/KnownSet.h"
#include "server/room/PlayerBag.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace sw {

// Record points at the connection's own copy of the stored record, so every change is seen by
// the rest of the server at once.
struct RoomPlayer {
    std::uint64_t Session = 0;
    std::int32_t Entity = 0;
    PlayerRecord* Record = nullptr;
    PlayerBag Bag;
    bool BagReadable = true;
    float X = 0;
    float Y = 0;
    float Speed = 0;
    pbcomm::ERoleForm Form = pbcomm::FormHuman;
    std::int32_t HandProp = 0;
    bool Active = false;  // asked for the game data: part of the area of interest
    bool Dead = false;
    // The distance this player may cover at once (RoomMovement's travel allowance), counted up
    // to LastReportAt; it may be overdrawn a little, so it can fall below 0. A player comes in
    // with a full allowance (held to its cap at the first report): a room that is busy with
    // many entries reads their first reports late and several at once.
    float Travel = std::numeric_limits<float>::infinity();
    double LastReportAt = 0;
    std::optional<protocol::OpMove> PendingMove;  // newest Move not yet relayed
    double LastMoveRelayAt = -1e9;
    // Entities this player's client has been told of, by their slots in the room's area grid
    // (RoomArea::Knows answers by entity id).
    KnownSet Known;
    std::uint32_t Slot = AoiGrid::NoSlot;  // in the area grid, while filed there
    // The players who are shown this one, as RoomArea::WatchedBy last worked them out, the
    // area's version then, and whether an area pass has changed who knows this player or whom
    // it knows since: a crowd relays many moves between two area updates.
    mutable std::vector<const RoomPlayer*> WatchedBy;
    mutable std::uint64_t WatchedByVersion = 0;
    mutable bool WatchedByStale = true;
    double NextNeedsAt = 0;
    double LastAttackAt = -1e9;
    // Gathering and eating (both Operate) have a cooldown each: the client sends a gathering at
    // the end of its animation and eating at the press, so one of each comes closer together
    // than the button lets the player press.
    double LastGatherAt = -1e9;
    double LastEatAt = -1e9;
    double LastZombieOperateAt = -1e9;
    double SprintEndsAt = -1;  // a zombie's sprint: back to the zombie speed then (< 0: none)
    double LogWindowStart = -1e9;
    int LogLines = 0;

    // Writes the bag back to the record; a stored bag that did not parse is kept as it is.
    void WriteBag() {
        if (BagReadable) {
            Record->BagData = Bag.Write();
        }
    }
};

}  // namespace sw
