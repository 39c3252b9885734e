#include "server/room/RoomResources.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <cmath>

namespace sw {

using RoomMath::CooledDown;
using RoomMath::Due;

RoomResources::RoomResources(RoomState& state, RoomOutbox& outbox, RoomVitals& vitals)
    : state(state), outbox(outbox), vitals(vitals) {
    for (const auto& placed : state.World.Map().resources()) {
        NatureResource resource;
        resource.ID = placed.id();
        resource.Type = placed.res();
        resource.MaxCount = placed.maxcount();
        resource.X = placed.x();
        resource.Y = placed.y();
        resource.Radius = placed.radius();
        resource.ResName = placed.resname();
        if (resource.ID <= 0 || !resources.try_emplace(resource.ID, resource).second) {
            ServerLog::Error("map_init_cfg: resource id " + std::to_string(resource.ID) +
                             " is not positive or repeats, left out");
        }
    }
}

void RoomResources::Start(double now) {
    nextCheckAt = now + state.Tables.Global.naturecheckresrate();
}

void RoomResources::Tick(double now) {
    if (!Due(now, nextCheckAt)) {
        return;
    }
    nextCheckAt = now + std::max(0.0f, state.Tables.Global.naturecheckresrate());
    protocol::NatureStaticResMade made;
    for (auto& [id, resource] : resources) {
        const float revive =
            state.World.NatureType(resource.Type) ? state.World.NatureType(resource.Type)->revivetime() : 0;
        if (resource.Empty && !resource.Dynamic && revive > 0 && Due(now, resource.EmptiedAt + revive)) {
            resource.Empty = false;
            resource.Gathered = 0;
            made.add_list(id);
        }
    }
    if (!made.list().empty()) {
        outbox.SendEvent(state.ActivePlayers(), protocol::EvtNatureStaticResMade, made);
    }
}

const NatureResource* RoomResources::Find(std::int32_t id) const {
    const auto found = resources.find(id);
    return found == resources.end() ? nullptr : &found->second;
}

bool RoomResources::Clear(float x, float y, float margin) const {
    for (const auto& [id, resource] : resources) {
        if (std::hypot(x - resource.X, y - resource.Y) <= resource.Radius + margin) {
            return false;
        }
    }
    return true;
}

void RoomResources::ListInto(protocol::GameDataResp& data) const {
    for (const auto& [id, resource] : resources) {
        if (!resource.Dynamic && resource.Empty) {
            data.add_emptyres(id);
        } else if (resource.Dynamic && !resource.Empty) {
            auto* dynamic = data.add_dynamicres();
            dynamic->set_id(id);
            dynamic->set_resname(resource.ResName);
            dynamic->mutable_pos()->set_x(resource.X);
            dynamic->mutable_pos()->set_y(resource.Y);
            dynamic->set_fromentityid(resource.FromEntityID);
        }
    }
}

void RoomResources::Add(std::int32_t id, pbcomm::EResType type, const std::string& resName, float x, float y,
                        float radius, int maxCount, std::int32_t fromEntity) {
    NatureResource resource;
    resource.ID = id;
    resource.Type = type;
    resource.ResName = resName;
    resource.X = x;
    resource.Y = y;
    resource.Radius = radius;
    resource.MaxCount = maxCount;
    resource.Dynamic = true;
    resource.FromEntityID = fromEntity;
    resources[id] = resource;
    protocol::NatureResDynamic added;
    added.set_id(id);
    added.set_resname(resName);
    added.mutable_pos()->set_x(x);
    added.mutable_pos()->set_y(y);
    added.set_fromentityid(fromEntity);
    outbox.SendEvent(state.ActivePlayers(), protocol::EvtNatureResAdd, added);
}

void RoomResources::OnGather(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpOperate operate;
    if (!operate.ParseFromString(data)) {
        return RefuseOperate(player, "does not parse");
    }
    if (player.Form != pbcomm::FormHuman) {
        return RefuseOperate(player, "not in human form");
    }
    if (!player.BagReadable) {
        return RefuseOperate(player, "the stored bag is unreadable");
    }
    NatureResource* resource = nullptr;
    if (operate.resid() != 0) {
        const auto found = resources.find(operate.resid());
        if (found == resources.end()) {
            return RefuseOperate(player, "resource " + std::to_string(operate.resid()) + " not in the room");
        }
        resource = &found->second;
    }
    const std::int32_t hand = operate.curhandprop();
    if (hand != 0 && player.Bag.Count(hand) < 1) {
        return RefuseOperate(player, "prop " + std::to_string(hand) + " not in the bag");
    }
    const pbcfg::PropCfg* handCfg = hand != 0 ? state.World.Prop(hand) : nullptr;
    const double cooldown = state.Tables.Role.humanoperatecd();
    if (handCfg && handCfg->edible()) {
        if (!CooledDown(now, player.LastEatAt, cooldown)) {
            return RefuseOperate(player, "eating before the operate cooldown");
        }
        player.LastEatAt = now;
        return vitals.Eat(player, hand);
    }

    // Resource id 0 is the bare ground everywhere: loess, never empty.
    const pbcomm::EResType type = resource ? resource->Type : pbcomm::Loess;
    if (resource) {
        const float reach = resource->Radius + state.Tables.Role.collider() + 1.0f;
        if (std::hypot(player.X - resource->X, player.Y - resource->Y) > reach) {
            return RefuseOperate(player, "too far from resource " + std::to_string(resource->ID));
        }
        if (resource->Empty) {
            return RefuseOperate(player, "resource " + std::to_string(resource->ID) + " is empty");
        }
    }
    const pbcfg::NatureResCfg* rule = state.World.NatureType(type);
    if (!rule) {
        return RefuseOperate(player, "no rule for resource type " + pbcomm::EResType_Name(type));
    }
    PlayerRecord& record = *player.Record;
    if (record.Hunger < rule->needhunger() || record.Thirst < rule->needthirst()) {
        return RefuseOperate(player, "too hungry or thirsty");
    }
    if (rule->collecttool() > 0 && hand != rule->collecttool()) {
        return RefuseOperate(player, "needs prop " + std::to_string(rule->collecttool()) + " in hand");
    }
    const bool water = type == pbcomm::Water;
    if (water && hand == 0) {
        return RefuseOperate(player, "no container in hand");
    }
    if (!CooledDown(now, player.LastGatherAt, cooldown)) {
        return RefuseOperate(player, "gathering before the operate cooldown");
    }
    player.LastGatherAt = now;

    record.Hunger = std::max(0.0f, record.Hunger - rule->needhunger());
    record.Thirst = std::max(0.0f, record.Thirst - rule->needthirst());
    const bool success =
        std::uniform_real_distribution<float>(0.0f, 1.0f)(state.Random) < rule->probability();
    const int low = std::max(0, rule->countrange().min());
    const int high = std::max(low, rule->countrange().max());
    const int drawn = success ? std::uniform_int_distribution<int>(low, high)(state.Random) : 0;

    protocol::OpOperateRes result;
    if (water) {
        // Each empty container P in the bag becomes a full one, P * 100 + 1.
        const int filled = std::min(drawn, player.Bag.Count(hand));
        player.Bag.Take(hand, filled);
        player.Bag.Add(hand * 100 + 1, filled);
        result.set_resulttype(protocol::ORTCollectWater);
        result.set_prop(hand);
        result.set_count(filled);
    } else {
        const auto& kinds = rule->hasproptypes();
        const std::int32_t prop =
            kinds.empty() ? 0 : kinds[std::uniform_int_distribution<int>(0, kinds.size() - 1)(state.Random)];
        const int count = prop != 0 ? drawn : 0;
        player.Bag.Add(prop, count);
        result.set_resulttype(protocol::ORTCollect);
        result.set_prop(prop);
        result.set_count(count);
    }
    player.WriteBag();
    outbox.SendOp({&player}, protocol::Operate, player.Entity, result);
    outbox.SendRoleData(player);
    if (success && resource) {
        Gathered(*resource, now);
    }
}

void RoomResources::RefuseOperate(RoomPlayer& player, const std::string& why) {
    state.LogRefusal(player, "Operate refused: " + why);
    protocol::OpOperateRes result;
    result.set_resulttype(protocol::ORTNone);
    outbox.SendOp({&player}, protocol::Operate, player.Entity, result);
}

void RoomResources::Gathered(NatureResource& resource, double now) {
    ++resource.Gathered;
    if (resource.MaxCount <= 0 || resource.Gathered < resource.MaxCount) {
        return;
    }
    protocol::NatureResEmpty empty;
    empty.add_list(resource.ID);
    outbox.SendEvent(state.ActivePlayers(), protocol::EvtNatureResEmpty, empty);
    if (resource.Dynamic) {
        resources.erase(resource.ID);  // a dynamic resource is gone once used up
        return;
    }
    resource.Empty = true;
    resource.EmptiedAt = now;
}

}  // namespace sw
