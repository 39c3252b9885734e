#include "server/room/RoomPresence.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace sw {

using RoomMath::Clamp;
using RoomMath::Due;

void RoomPresence::Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now,
                        bool restart) {
    RoomPlayer player;
    player.Session = session;
    player.Entity = entity;
    player.Record = &record;
    player.BagReadable = player.Bag.Read(record.BagData);
    if (!player.BagReadable) {
        ServerLog::Error(record.Name + ": stored bag does not parse; it is kept and not changed");
    }
    if (restart) {
        state.RememberedPoints.erase(record.Id);  // a restart begins a new life, as a human at the start
    }
    const auto point = state.RememberedPoints.find(record.Id);
    if (point != state.RememberedPoints.end()) {
        player.X = point->second.X;
        player.Y = point->second.Y;
        player.Form = point->second.Form;
    } else {
        std::tie(player.X, player.Y) = SpawnPoint();
    }
    player.Speed =
        player.Form == pbcomm::FormZombie ? state.Tables.Role.zombiespeed() : state.Tables.Role.speed();
    player.Dead = record.CurBlood <= 0;
    player.LastReportAt = now;
    player.NextNeedsAt = now + state.Tables.Global.rolepropertyupdaterate();
    state.SessionOfEntity[entity] = session;
    state.Players.emplace(session, std::move(player));
    area.Changed();
}

void RoomPresence::Leave(std::uint64_t session) {
    const auto found = state.Players.find(session);
    if (found == state.Players.end()) {
        return;
    }
    RoomPlayer& leaving = found->second;
    area.Changed();
    protocol::EntityDataList gone;
    gone.add_removedlist(leaving.Entity);
    protocol::PlayerExit exit;
    exit.set_id(leaving.Entity);
    std::vector<const RoomPlayer*> knowers;
    area.Unfile(leaving.Entity, &knowers);
    std::vector<const RoomPlayer*> others;
    for (auto& [id, other] : state.Players) {
        if (id != session && other.Active) {
            others.push_back(&other);
        }
    }
    outbox.SendEvent(knowers, protocol::EvtUpdateAOIEntitys, gone);
    for (const RoomPlayer* other : others) {
        outbox.Send(*other, protocol::PlayerExitGame, exit);
    }

    if (leaving.Dead) {
        state.RememberedPoints.erase(leaving.Record->Id);
    } else {
        state.RememberedPoints[leaving.Record->Id] = {leaving.X, leaving.Y, leaving.Form};
    }
    state.Save(leaving);
    state.SessionOfEntity.erase(leaving.Entity);
    state.Players.erase(found);
}

void RoomPresence::OnGameData(RoomPlayer& player, double now) {
    protocol::GameDataResp data;
    *data.mutable_roledata() = RoomArea::Describe(player);
    resources.ListInto(data);
    outbox.Send(player, protocol::ReqGameData, data);
    player.Active = true;
    player.LastReportAt = now;
    area.Enter(player);  // a new scene shows no one yet: the next area pass tells it everyone near
    outbox.SendRoleData(player);
}

void RoomPresence::Tick(double now) {
    if (!Due(now, nextSaveAt)) {
        return;
    }
    nextSaveAt = now + SaveInterval;
    for (auto& [id, player] : state.Players) {
        state.Save(player);
    }
}

std::pair<float, float> RoomPresence::SpawnPoint() {
    const auto& start = state.World.Map().playerinitpos();
    const float collider = state.Tables.Role.collider();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::pair<float, float> point{start.x(), start.y()};
    // A free point: clear of every resource and of the other players.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const float angle = unit(state.Random) * 6.2831853f;
        const float radius = std::sqrt(unit(state.Random)) * std::max(0.0f, start.range());
        point = {Clamp(start.x() + radius * std::cos(angle), 0.0f, WorldTables::IslandSize),
                 Clamp(start.y() + radius * std::sin(angle), 0.0f, WorldTables::IslandSize)};
        bool free = resources.Clear(point.first, point.second, collider);
        for (const auto& [id, player] : state.Players) {
            free = free && std::hypot(point.first - player.X, point.second - player.Y) > 2 * collider;
        }
        if (free) {
            break;
        }
    }
    return point;
}

}  // namespace sw
