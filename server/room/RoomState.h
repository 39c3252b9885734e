// What every part of a room's rules shares: the tables, the players and creatures in the room,
// one random stream, the time of the call being handled, ids for new entities, saving a
// player's record and the bounded log of refusals. RoomWorld owns it and hands it to each part;
// the parts own everything else (RoomWorld.h lists them).
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/Creature.h"
#include "server/room/RoomPlayer.h"
#include "server/room/WorldTables.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

class ServerTables;

struct RoomState {
    using SaveFunction = std::function<bool(const PlayerRecord&)>;
    using IdAllocator = std::function<std::int32_t()>;

    static constexpr int LogLinesPerMinute = 8;

    // `tables` and `world` must outlive the room.
    RoomState(std::int32_t roomId, const ServerTables& tables, const WorldTables& world, SaveFunction save,
              std::uint32_t seed);

    RoomPlayer* Find(std::uint64_t session);
    const RoomPlayer* Find(std::uint64_t session) const;
    RoomPlayer* FindByEntity(std::int32_t entity);
    Creature* FindCreature(std::int32_t id);
    const Creature* FindCreature(std::int32_t id) const;
    // The players who asked for the game data, in session order.
    std::vector<const RoomPlayer*> ActivePlayers() const;

    // Where an entity that a blow or a flight can hit stands, and its collider: a live player
    // in the room or a creature; none for anything else.
    struct HitBody {
        float X = 0, Y = 0, Collider = 0;
    };
    std::optional<HitBody> Hittable(std::int32_t entity);

    // Entity ids of creatures, drops and flights; by default the room counts from 1000000.
    void SetIdAllocator(IdAllocator allocator) { allocate = std::move(allocator); }
    std::int32_t NewId();
    // Writes the player's bag into its record and saves the record.
    void Save(RoomPlayer& player);
    // A noisy or hostile client costs at most LogLinesPerMinute lines a minute.
    void LogRefusal(RoomPlayer& player, const std::string& what);

    const std::int32_t RoomId;
    const ServerTables& Tables;
    const WorldTables& World;
    // Every roll of the room's rules draws from this one stream, in the order the rules make
    // them, so a seed plays a room again exactly (the tests rely on it).
    std::mt19937 Random;
    double Clock = 0;  // time of the call being handled, for the log limit
    std::map<std::uint64_t, RoomPlayer> Players;  // by session, in a fixed order
    std::unordered_map<std::int32_t, std::uint64_t> SessionOfEntity;
    std::map<std::int32_t, Creature> Creatures;  // by id; RoomCreatures drives them
    // Where a player left and in which form, by account, while the server runs: a re-entry
    // comes back there. A death or a restart forgets it.
    struct Remembered {
        float X = 0;
        float Y = 0;
        pbcomm::ERoleForm Form = pbcomm::FormHuman;
    };
    std::unordered_map<std::int64_t, Remembered> RememberedPoints;

private:
    SaveFunction save;
    IdAllocator allocate;
    std::int32_t nextOwnId = 1000000;
};

}  // namespace sw
