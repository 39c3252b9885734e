#include "server/room/RoomState.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"

namespace sw {

RoomState::RoomState(std::int32_t roomId, const ServerTables& tables, const WorldTables& world,
                     SaveFunction save, std::uint32_t seed)
    : RoomId(roomId), Tables(tables), World(world), Random(seed), save(std::move(save)) {}

RoomPlayer* RoomState::Find(std::uint64_t session) {
    const auto found = Players.find(session);
    return found == Players.end() ? nullptr : &found->second;
}

const RoomPlayer* RoomState::Find(std::uint64_t session) const {
    const auto found = Players.find(session);
    return found == Players.end() ? nullptr : &found->second;
}

RoomPlayer* RoomState::FindByEntity(std::int32_t entity) {
    const auto found = SessionOfEntity.find(entity);
    return found == SessionOfEntity.end() ? nullptr : Find(found->second);
}

Creature* RoomState::FindCreature(std::int32_t id) {
    const auto found = Creatures.find(id);
    return found == Creatures.end() ? nullptr : &found->second;
}

const Creature* RoomState::FindCreature(std::int32_t id) const {
    const auto found = Creatures.find(id);
    return found == Creatures.end() ? nullptr : &found->second;
}

std::vector<const RoomPlayer*> RoomState::ActivePlayers() const {
    std::vector<const RoomPlayer*> out;
    for (const auto& [id, player] : Players) {
        if (player.Active) {
            out.push_back(&player);
        }
    }
    return out;
}

std::optional<RoomState::HitBody> RoomState::Hittable(std::int32_t entity) {
    if (const RoomPlayer* other = FindByEntity(entity)) {
        if (other->Dead || !other->Active) {
            return std::nullopt;
        }
        return HitBody{other->X, other->Y, Tables.Role.collider()};
    }
    if (const Creature* creature = FindCreature(entity)) {
        return HitBody{creature->X, creature->Y, creature->Kind->collider()};
    }
    return std::nullopt;
}

std::int32_t RoomState::NewId() {
    return allocate ? allocate() : nextOwnId++;
}

void RoomState::Save(RoomPlayer& player) {
    player.WriteBag();
    save(*player.Record);
}

void RoomState::LogRefusal(RoomPlayer& player, const std::string& what) {
    const double now = Clock;
    if (now - player.LogWindowStart >= 60.0) {
        player.LogWindowStart = now;
        player.LogLines = 0;
    }
    if (player.LogLines < LogLinesPerMinute) {
        ++player.LogLines;
        ServerLog::Info("room " + std::to_string(RoomId) + ": " + player.Record->Name + ": " + what);
    }
}

}  // namespace sw
