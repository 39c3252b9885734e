#include "server/room/RoomWorld.h"

#include <algorithm>

namespace sw {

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
      crafting(state, outbox),
      movement(state, outbox, area, resources),
      presence(state, outbox, area, resources) {}

void RoomWorld::Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now,
                     bool restart) {
    Leave(session, now);
    if (IsEmpty()) {
        // A room without players sleeps; as it wakes, its periodic work counts from now.
        area.Start(now);
        resources.Start(now);
        presence.Start(now);
    }
    presence.Join(session, entity, record, now, restart);
}

void RoomWorld::Leave(std::uint64_t session, double /*now*/) {
    presence.Leave(session);
}

void RoomWorld::OnGameData(std::uint64_t session, double now) {
    if (RoomPlayer* player = state.Find(session)) {
        presence.OnGameData(*player, now);
    }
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
    // The checks every pack passes, then the part that serves its type.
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
            return movement.OnMove(*player, pack.data(), now);
        case protocol::StopMove:
            return movement.OnStopMove(*player, pack.data(), now);
        case protocol::ShowHandProp:
            return movement.OnShowHandProp(*player, pack.data());
        case protocol::OperateAnime:
            return movement.OnOperateAnime(*player, pack.data());
        case protocol::AttackAnime:
            return movement.OnAttackAnime(*player, pack.data());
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

void RoomWorld::AddDynamicResource(std::int32_t id, pbcomm::EResType type, const std::string& resName,
                                   float x, float y, float radius, int maxCount, std::int32_t fromEntity) {
    resources.Add(id, type, resName, x, y, radius, maxCount, fromEntity);
}

void RoomWorld::Tick(double now) {
    state.Clock = now;
    const double dt = lastTick < 0 ? 0.0 : std::clamp(now - lastTick, 0.0, MaxStep);
    lastTick = now;
    // The order of a tick:
    creatures.Tick(now, dt);  // spawn points bring what is due, then every creature acts
    flights.Tick(now, dt);    // thrown props move on; one that meets an entity hurts it
    combat.Tick(now);         // zombie sprints that are over end
    movement.Tick(now);       // due moves are relayed, batched watcher by watcher
    area.Tick(now);           // every 0.2 s: every player's area diffed in one pass
    vitals.Tick(now);         // every player's needs, health and online time; deaths
    resources.Tick(now);      // every NatureCheckResRate s: emptied static resources grow back
    presence.Tick(now);       // every 30 s: every record saved
}

}  // namespace sw
