#include "server/room/RoomWorld.h"

#include "server/ServerFrame.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <google/protobuf/io/coded_stream.h>

#include <algorithm>
#include <cmath>

namespace sw {

using RoomMath::Clamp;
using RoomMath::Due;
using RoomMath::Finite;

RoomWorld::RoomWorld(std::int32_t roomId, const ServerTables& tables, const WorldTables& world,
                     SendFunction send, SaveFunction save, std::uint32_t seed)
    : state(roomId, tables, world, std::move(save), seed),
      outbox(std::move(send)),
      area(state, outbox),
      vitals(state, outbox, area),
      resources(state, outbox, vitals),
      creatures(state, outbox, area, vitals, resources),
      flights(state, outbox, area, vitals, creatures),
      combat(state, outbox, area, vitals, creatures, flights),
      crafting(state, outbox) {}


void RoomWorld::Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now, bool restart) {
    Leave(session, now);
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
    player.Speed = player.Form == pbcomm::FormZombie ? state.Tables.Role.zombiespeed() : state.Tables.Role.speed();
    player.Dead = record.CurBlood <= 0;
    player.LastReportAt = now;
    player.NextNeedsAt = now + state.Tables.Global.rolepropertyupdaterate();
    if (state.Players.empty()) {
        area.Start(now);
        resources.Start(now);
        nextSaveAt = now + SaveInterval;
    }
    state.SessionOfEntity[entity] = session;
    state.Players.emplace(session, std::move(player));
    area.Changed();
}

void RoomWorld::Leave(std::uint64_t session, double /*now*/) {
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

void RoomWorld::OnGameData(std::uint64_t session, double now) {
    RoomPlayer* player = state.Find(session);
    if (!player) {
        return;
    }
    protocol::GameDataResp data;
    *data.mutable_roledata() = RoomArea::Describe(*player);
    resources.ListInto(data);
    outbox.Send(*player, protocol::ReqGameData, data);
    player->Active = true;
    player->LastReportAt = now;
    area.Enter(*player);  // a new scene shows no one yet: the next area pass tells it everyone near
    outbox.SendRoleData(*player);
}



void RoomWorld::OnUnreadablePack(std::uint64_t session, double now) {
    state.Clock = now;
    if (RoomPlayer* player = state.Find(session)) {
        state.LogRefusal(*player, "ReqOperate refused: not an operation pack");
    }
}

void RoomWorld::OnOperate(std::uint64_t session, const protocol::OpPack& pack, double now) {
    state.Clock = now;
    RoomPlayer* player = state.Find(session);
    if (!player) {
        return;
    }
    const std::string name = protocol::EOpType_IsValid(pack.optype())
                                 ? protocol::EOpType_Name(pack.optype())
                                 : std::to_string(static_cast<int>(pack.optype()));
    const auto refuse = [&](const std::string& why) {
        if (pack.optype() == protocol::Operate) {
            resources.RefuseOperate(*player, why);
        } else {
            state.LogRefusal(*player, name + " refused: " + why);
        }
    };
    if (pack.oprole() != 0 && pack.oprole() != player->Entity) {
        return refuse("names role " + std::to_string(pack.oprole()));
    }
    if (!player->Active) {
        return refuse("before the game data");
    }
    if (player->Dead) {
        return refuse("the role is dead");
    }
    switch (pack.optype()) {
        case protocol::Move:
            return OnMove(*player, pack.data(), now);
        case protocol::StopMove:
            return OnStopMove(*player, pack.data(), now);
        case protocol::ShowHandProp:
            return OnShowHandProp(*player, pack.data());
        case protocol::OperateAnime:
            return OnOperateAnime(*player, pack.data());
        case protocol::AttackAnime:
            return OnAttackAnime(*player, pack.data());
        case protocol::Operate:
            return resources.OnGather(*player, pack.data(), now);
        case protocol::OTAttack:
            return combat.OnAttack(*player, pack.data(), now);
        case protocol::ZombieOperate:
            return combat.OnZombieOperate(*player, now);
        case protocol::DropProp:
            return crafting.OnDropProp(*player, pack.data());
        default:
            return refuse("not served");
    }
}

void RoomWorld::ApplyReport(RoomPlayer& player, float x, float y, double now) {
    const float elapsed = static_cast<float>(std::max(0.0, now - player.LastReportAt));
    const float reach = player.Speed * elapsed * 1.5f + MoveSlack;
    float dx = x - player.X;
    float dy = y - player.Y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > reach) {
        state.LogRefusal(player, "moved " + std::to_string(distance) + " in " + std::to_string(elapsed) +
                               " s, clamped to " + std::to_string(reach));
        dx *= reach / distance;
        dy *= reach / distance;
    }
    player.X = Clamp(player.X + dx, 0.0f, WorldTables::IslandSize);
    player.Y = Clamp(player.Y + dy, 0.0f, WorldTables::IslandSize);
    player.LastReportAt = now;
    area.File(player);
}

void RoomWorld::OnMove(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpMove move;
    if (!move.ParseFromString(data) || !Finite(move.x(), move.y()) ||
        !Finite(move.velocityx(), move.velocityy())) {
        return state.LogRefusal(player, "Move refused: not a movement report");
    }
    ApplyReport(player, move.x(), move.y(), now);
    // Others extrapolate along the velocity, so it is held to the role's speed as well.
    const float velocity = std::hypot(move.velocityx(), move.velocityy());
    if (velocity > player.Speed && velocity > 0) {
        move.set_velocityx(move.velocityx() * player.Speed / velocity);
        move.set_velocityy(move.velocityy() * player.Speed / velocity);
    }
    move.set_x(player.X);
    move.set_y(player.Y);
    player.PendingMove = move;
}

void RoomWorld::OnStopMove(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpStopMove stop;
    if (!stop.ParseFromString(data) || !Finite(stop.x(), stop.y())) {
        return state.LogRefusal(player, "StopMove refused: not a stop report");
    }
    ApplyReport(player, stop.x(), stop.y(), now);
    player.PendingMove.reset();  // the stop point supersedes any movement not yet relayed
    stop.set_x(player.X);
    stop.set_y(player.Y);
    outbox.SendOp(area.Watchers(player, false), protocol::StopMove, player.Entity, stop);
}

void RoomWorld::OnShowHandProp(RoomPlayer& player, const std::string& data) {
    protocol::OpShowHandProp show;
    if (!show.ParseFromString(data)) {
        return state.LogRefusal(player, "ShowHandProp refused: does not parse");
    }
    if (show.prop() != 0 && (!state.World.Prop(show.prop()) || player.Bag.Count(show.prop()) < 1)) {
        return state.LogRefusal(player, "ShowHandProp refused: prop " + std::to_string(show.prop()) + " not in the bag");
    }
    player.HandProp = show.prop();
    outbox.SendOp(area.Watchers(player, false), protocol::ShowHandProp, player.Entity, show);
}

void RoomWorld::OnOperateAnime(RoomPlayer& player, const std::string& data) {
    protocol::OpOperate operate;
    if (!operate.ParseFromString(data)) {
        return state.LogRefusal(player, "OperateAnime refused: does not parse");
    }
    if (operate.resid() != 0 && !resources.Contains(operate.resid())) {
        return state.LogRefusal(player, "OperateAnime refused: resource " + std::to_string(operate.resid()) +
                                      " not in the room");
    }
    if (operate.curhandprop() != 0 && player.Bag.Count(operate.curhandprop()) < 1) {
        return state.LogRefusal(player, "OperateAnime refused: prop " + std::to_string(operate.curhandprop()) +
                                      " not in the bag");
    }
    protocol::OpAnime anime;
    anime.set_resid(operate.resid());
    anime.set_curhandprop(operate.curhandprop());
    outbox.SendOp(area.Watchers(player, false), protocol::OperateAnime, player.Entity, anime);
}

void RoomWorld::OnAttackAnime(RoomPlayer& player, const std::string& data) {
    protocol::OpAttack attack;
    if (!attack.ParseFromString(data) || !Finite(attack.direction().x(), attack.direction().y())) {
        return state.LogRefusal(player, "AttackAnime refused: does not parse");
    }
    if (attack.weapon() != 0 && player.Bag.Count(attack.weapon()) < 1) {
        return state.LogRefusal(player, "AttackAnime refused: weapon " + std::to_string(attack.weapon()) +
                                      " not in the bag");
    }
    protocol::OpAttackAnimeResp anime;
    anime.mutable_position()->set_x(player.X);
    anime.mutable_position()->set_y(player.Y);
    *anime.mutable_direction() = attack.direction();
    anime.set_prop(attack.weapon());
    // The attacker's own client plays the attack only when this arrives.
    outbox.SendOp(area.Watchers(player, true), protocol::AttackAnime, player.Entity, anime);
}



void RoomWorld::Tick(double now) {
    state.Clock = now;
    const double dt = lastTick < 0 ? 0.0 : std::clamp(now - lastTick, 0.0, MaxStep);
    lastTick = now;
    creatures.Tick(now, dt);
    flights.Tick(now, dt);
    combat.Tick(now);
    RelayMoves(now);
    area.Tick(now);
    vitals.Tick(now);
    resources.Tick(now);
    if (Due(now, nextSaveAt)) {
        nextSaveAt = now + SaveInterval;
        SaveAll();
    }
}

void RoomWorld::RelayMoves(double now) {
    // Every due move is serialized once and noted for each of its watchers; then each watcher
    // gets its moves in one batch, in the movers' order.
    const double interval = state.Tables.Global.roleupdaterate();
    protocol::OpPack pack;
    for (auto& [id, player] : state.Players) {
        if (!player.PendingMove || !Due(now, player.LastMoveRelayAt + interval)) {
            continue;
        }
        pack.set_optype(protocol::Move);
        pack.set_oprole(player.Entity);
        pack.set_data(player.PendingMove->SerializeAsString());
        player.PendingMove.reset();
        player.LastMoveRelayAt = now;
        const auto& watchers = area.WatchedBy(player);
        if (!watchers.empty()) {
            outbox.QueueRelay(pack, watchers);
        }
    }
    outbox.SendRelays();
}

void RoomWorld::SaveAll() {
    for (auto& [id, player] : state.Players) {
        state.Save(player);
    }
}


const RoomPlayer* RoomWorld::FindPlayer(std::uint64_t session) const {
    return state.Find(session);
}

void RoomWorld::AddDynamicResource(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x,
                                   float y, float radius, int maxCount, std::int32_t fromEntity) {
    resources.Add(id, type, resName, x, y, radius, maxCount, fromEntity);
}

const NatureResource* RoomWorld::FindResource(std::int32_t id) const {
    return resources.Find(id);
}

void RoomWorld::OnMakeProp(std::uint64_t session, const protocol::PropMake& request, double now) {
    state.Clock = now;
    if (RoomPlayer* player = state.Find(session)) {
        crafting.OnMakeProp(*player, request);
    }
}

void RoomWorld::ReloadBag(std::uint64_t session) {
    if (RoomPlayer* player = state.Find(session)) {
        crafting.ReloadBag(*player);
    }
}

const Creature* RoomWorld::FindCreature(std::int32_t id) const {
    return state.FindCreature(id);
}

void RoomWorld::PlaceCreature(std::int32_t id, float x, float y) {
    creatures.Place(id, x, y);
}

bool RoomWorld::Knows(const RoomPlayer& player, std::int32_t entity) const {
    return area.Knows(player, entity);
}

std::pair<float, float> RoomWorld::SpawnPoint() {
    const auto& area = state.World.Map().playerinitpos();
    const float collider = state.Tables.Role.collider();
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::pair<float, float> point{area.x(), area.y()};
    // A free point: clear of every resource and of the other players.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const float angle = unit(state.Random) * 6.2831853f;
        const float radius = std::sqrt(unit(state.Random)) * std::max(0.0f, area.range());
        point = {Clamp(area.x() + radius * std::cos(angle), 0.0f, WorldTables::IslandSize),
                 Clamp(area.y() + radius * std::sin(angle), 0.0f, WorldTables::IslandSize)};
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
