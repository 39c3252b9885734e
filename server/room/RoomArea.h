// The area of interest of a room: which entities (players and creatures) each player's client
// has been told of. Entities are filed in a uniform grid; every 0.2 s one pass diffs every
// player's area and sends the change (EvtUpdateAOIEntitys), its entries encoded by hand from
// each entity's data serialized once a pass. Who watches a player (whom its moves and actions
// are relayed to) is cached until an area change touches it.
#pragma once

#include "server/room/AoiGrid.h"
#include "server/room/Creature.h"
#include "server/room/KnownSet.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomPlayer.h"
#include "server/room/RoomState.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

class RoomArea {
public:
    // An entity leaves a player's area only beyond this multiple of AOIDistance.
    static constexpr float LeaveFactor = 1.1f;
    static constexpr double Interval = 0.2;

    RoomArea(RoomState& state, RoomOutbox& outbox);
    // Its table by slot points into the room's player list.
    RoomArea(const RoomArea&) = delete;
    RoomArea& operator=(const RoomArea&) = delete;

    // A room that wakes (its first player enters) has its first area pass at once.
    void Start(double now) { nextPassAt = now; }
    // The area pass, when one is due: every area diffed in the same pass, so two players
    // always learn of each other together.
    void Tick(double now);

    // Files the player at its position in the grid and remembers it by its slot.
    void File(RoomPlayer& player);
    // Files a creature (or moves it) at a point.
    void Place(std::int32_t creature, float x, float y) { grid.Place(creature, x, y); }
    // Tells no one of the entity any more (it leaves the room or dies) and takes it out of the
    // grid, whose slot then goes to another; the players who knew it, when asked.
    void Unfile(std::int32_t entity, std::vector<const RoomPlayer*>* knowers = nullptr);
    // The player's client shows no one yet (a new scene): its known set is emptied and it is
    // filed where it stands; the next pass tells it everyone near.
    void Enter(RoomPlayer& player);
    // Players came, went or asked for the game data: every cached list of watchers is worked
    // out again.
    void Changed() { ++version; }

    // Whether `player`'s client has been told of the entity (and not told to forget it).
    bool Knows(const RoomPlayer& player, std::int32_t entity) const;
    // The players who are shown `player` and whom it is shown, worked out again only after an
    // area change.
    const std::vector<const RoomPlayer*>& WatchedBy(const RoomPlayer& player);
    // The same, with the player itself first if asked.
    std::vector<const RoomPlayer*> Watchers(const RoomPlayer& player, bool includeSelf);
    // The players who are shown the creature.
    std::vector<const RoomPlayer*> CreatureWatchers(std::int32_t creature) const;

    // Calls `visit(id)` for every filed entity within `radius` of (x, y).
    template <typename Visit>
    void ForEachWithin(float x, float y, float radius, Visit&& visit) const {
        grid.ForEachWithin(x, y, radius, std::forward<Visit>(visit));
    }

    static protocol::EntityData Describe(const RoomPlayer& player);
    static protocol::EntityData Describe(const Creature& creature);

private:
    // The player filed in a slot of the grid (none for a creature's or a free slot).
    RoomPlayer* PlayerAt(std::uint32_t slot) const {
        return slot < slotPlayers.size() ? slotPlayers[slot] : nullptr;
    }
    void Update(RoomPlayer& player);
    // The serialized EntityData of the entity in a grid slot, as of this pass.
    const std::string& Described(std::uint32_t slot);

    RoomState& state;
    RoomOutbox& outbox;
    AoiGrid grid;
    std::vector<RoomPlayer*> slotPlayers;  // by grid slot; null for creatures and free slots
    KnownSet staying;                      // scratch of the pass
    struct DescribedEntity {
        std::uint64_t Pass = 0;
        std::string Bytes;
    };
    std::vector<DescribedEntity> described;  // by grid slot
    std::uint64_t pass = 0;
    double nextPassAt = 0;
    // Counts the players coming, going and asking for the game data; a cached list of watchers
    // from an older version is worked out again (a pass marks only the players it changed).
    std::uint64_t version = 1;
};

}  // namespace sw
