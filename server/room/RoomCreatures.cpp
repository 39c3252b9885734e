#include "server/room/RoomCreatures.h"

#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <cmath>

namespace sw {

using RoomMath::Clamp;
using RoomMath::Due;

namespace {

pbcomm::Point PointOf(float x, float y) {
    pbcomm::Point point;
    point.set_x(x);
    point.set_y(y);
    return point;
}

}  // namespace

void RoomCreatures::Tick(double now, double dt) {
    Spawn(now);
    for (auto& [id, creature] : state.Creatures) {
        Think(creature, now, dt);
    }
}

void RoomCreatures::Place(std::int32_t id, float x, float y) {
    const auto found = state.Creatures.find(id);
    if (found == state.Creatures.end()) {
        return;
    }
    found->second.X = Clamp(x, 0.0f, WorldTables::IslandSize);
    found->second.Y = Clamp(y, 0.0f, WorldTables::IslandSize);
    area.Place(id, found->second.X, found->second.Y);
}

void RoomCreatures::Spawn(double now) {
    const auto& points = state.World.Map().aipointlist();
    spawns.resize(static_cast<std::size_t>(points.size()));
    for (std::size_t i = 0; i < spawns.size(); ++i) {
        const auto& point = points[static_cast<int>(i)];
        SpawnState& spawn = spawns[i];
        int due = 0;
        if (!spawn.Started) {
            spawn.Started = true;
            due = std::max(0, point.count());
        } else {
            const auto ready = std::partition(spawn.RespawnAt.begin(), spawn.RespawnAt.end(),
                                              [&](double at) { return !Due(now, at); });
            due = static_cast<int>(spawn.RespawnAt.end() - ready);
            spawn.RespawnAt.erase(ready, spawn.RespawnAt.end());
        }
        std::vector<const pbcfg::AICfg*> kinds;
        for (const std::int32_t kind : point.aitype()) {
            if (const pbcfg::AICfg* cfg = state.World.Creature(kind)) {
                kinds.push_back(cfg);
            }
        }
        if (kinds.empty()) {
            continue;
        }
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int n = 0; n < due && spawn.Alive < point.count(); ++n) {
            Creature creature;
            creature.ID = state.NewId();
            creature.Kind =
                kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(state.Random)];
            creature.Point = i;
            const float angle = unit(state.Random) * 6.2831853f;
            const float radius = std::sqrt(unit(state.Random)) * std::max(0.0f, point.activeradius());
            creature.X = Clamp(point.initx() + radius * std::cos(angle), 0.0f, WorldTables::IslandSize);
            creature.Y = Clamp(point.inity() + radius * std::sin(angle), 0.0f, WorldTables::IslandSize);
            creature.Blood = creature.Kind->blood();
            creature.Speed = creature.Kind->walkspeed();
            ++spawn.Alive;
            auto& placed = state.Creatures.emplace(creature.ID, std::move(creature)).first->second;
            area.Place(placed.ID, placed.X, placed.Y);
            StartIdle(placed, now);
        }
    }
}

void RoomCreatures::Think(Creature& creature, double now, double dt) {
    const pbcfg::AICfg& kind = *creature.Kind;
    const auto& point = state.World.Map().aipointlist()[static_cast<int>(creature.Point)];
    const bool hurt = creature.Blood < kind.blood() * RunAwayShare;
    const bool fights = kind.chaserange() > 0 && kind.attackrange() > 0 && kind.power() > 0;
    switch (creature.Action) {
        case protocol::RunAway:
            if (Walk(creature, creature.GoalX, creature.GoalY, dt)) {
                StartIdle(creature, now);
            }
            return;
        case protocol::Chase:
        case protocol::ReadyToAttack:
        case protocol::Attack: {
            RoomPlayer* target = state.FindByEntity(creature.Target);
            if (!target || target->Dead || !target->Active) {
                return StartWander(creature, now);
            }
            const float distance = std::hypot(target->X - creature.X, target->Y - creature.Y);
            const float fromHome = std::hypot(target->X - point.initx(), target->Y - point.inity());
            if (hurt || distance > 2 * kind.chaserange() ||
                fromHome > point.activeradius() + kind.chaserange()) {
                return StartWander(creature, now);  // gives up and goes back to its area
            }
            const float reach = kind.attackrange() + kind.collider() + state.Tables.Role.collider();
            if (creature.Action == protocol::Chase) {
                if (distance <= reach) {
                    protocol::AIReadyToAttack ready;
                    ready.set_target(target->Entity);
                    *ready.mutable_curpos() = PointOf(creature.X, creature.Y);
                    Act(creature, protocol::ReadyToAttack, &ready);
                    creature.NextAttackAt = now + std::max(0.1f, kind.attackrate());
                    return;
                }
                // Up to the edge of its reach, never into the player.
                const float stop = reach * 0.8f;
                Walk(creature, target->X - (target->X - creature.X) / distance * stop,
                     target->Y - (target->Y - creature.Y) / distance * stop, dt);
                return;
            }
            if (distance > reach * 1.5f) {
                return StartChase(creature, *target);
            }
            if (Due(now, creature.NextAttackAt)) {
                creature.NextAttackAt = now + std::max(0.1f, kind.attackrate());
                protocol::AIAttack bite;
                bite.set_target(target->Entity);
                *bite.mutable_curpos() = PointOf(creature.X, creature.Y);
                bite.set_power(kind.power());
                Act(creature, protocol::Attack, &bite);
                vitals.Hurt(*target, kind.power(), false, true);
            }
            return;
        }
        case protocol::Wander:
        case protocol::Idle:
        default:
            break;
    }
    if (fights && !hurt) {
        if (RoomPlayer* prey = NearestPrey(creature, kind.chaserange())) {
            return StartChase(creature, *prey);
        }
    }
    if (creature.Action == protocol::Wander) {
        if (Walk(creature, creature.GoalX, creature.GoalY, dt) || Due(now, creature.NextDecisionAt)) {
            StartIdle(creature, now);
        }
    } else if (Due(now, creature.NextDecisionAt)) {
        StartWander(creature, now);
    }
}

RoomPlayer* RoomCreatures::NearestPrey(const Creature& creature, float range) {
    const auto& point = state.World.Map().aipointlist()[static_cast<int>(creature.Point)];
    const float leash = point.activeradius() + creature.Kind->chaserange();
    RoomPlayer* best = nullptr;
    float bestDistance = 0;
    area.ForEachWithin(creature.X, creature.Y, range, [&](std::int32_t entity) {
        RoomPlayer* player = state.FindByEntity(entity);
        if (!player || player->Dead || !player->Active) {
            return;
        }
        if (std::hypot(player->X - point.initx(), player->Y - point.inity()) > leash) {
            return;  // it does not follow anyone out of its reach
        }
        const float distance = std::hypot(player->X - creature.X, player->Y - creature.Y);
        if (distance <= range && (!best || distance < bestDistance)) {
            best = player;
            bestDistance = distance;
        }
    });
    return best;
}

void RoomCreatures::Act(Creature& creature, protocol::EAIAction action,
                        const google::protobuf::MessageLite* data) {
    creature.Action = action;
    protocol::AIAction message;
    message.set_type(action);
    message.set_entityid(creature.ID);
    if (data) {
        message.set_data(data->SerializeAsString());
    }
    message.SerializeToString(&creature.LastAction);
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(creature.LastAction.data()), creature.LastAction.size());
    for (const RoomPlayer* player : area.CreatureWatchers(creature.ID)) {
        outbox.SendBytes(player->Session, protocol::AIActionMsg, bytes);
    }
}

void RoomCreatures::StartIdle(Creature& creature, double now) {
    creature.Target = 0;
    creature.Speed = creature.Kind->walkspeed();
    creature.NextDecisionAt = now + std::uniform_real_distribution<double>(IdleMin, IdleMax)(state.Random);
    const pbcomm::Point here = PointOf(creature.X, creature.Y);
    Act(creature, protocol::Idle, &here);
}

void RoomCreatures::StartWander(Creature& creature, double now) {
    const auto& point = state.World.Map().aipointlist()[static_cast<int>(creature.Point)];
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float angle = unit(state.Random) * 6.2831853f;
    const float radius = std::sqrt(unit(state.Random)) * std::max(0.0f, point.activeradius());
    std::tie(creature.GoalX, creature.GoalY) =
        Bound(creature, point.initx() + radius * std::cos(angle), point.inity() + radius * std::sin(angle));
    creature.Target = 0;
    creature.Speed = creature.Kind->walkspeed();
    const float distance = std::hypot(creature.GoalX - creature.X, creature.GoalY - creature.Y);
    // A wander that cannot arrive (a blocked speed) still ends after a while.
    creature.NextDecisionAt = now + distance / std::max(0.1f, creature.Speed) + IdleMax;
    protocol::AIWander wander;
    *wander.mutable_curpos() = PointOf(creature.X, creature.Y);
    *wander.mutable_target() = PointOf(creature.GoalX, creature.GoalY);
    Act(creature, protocol::Wander, &wander);
}

void RoomCreatures::StartChase(Creature& creature, const RoomPlayer& target) {
    const pbcfg::AICfg& kind = *creature.Kind;
    creature.Target = target.Entity;
    // Just below a walking player's speed, within the kind's own speeds: a player who keeps
    // going gets away, one who stops is caught.
    creature.Speed = std::clamp(state.Tables.Role.speed() * 0.9f, std::min(kind.walkspeed(), kind.runspeed()),
                                std::max(kind.walkspeed(), kind.runspeed()));
    protocol::AIChase chase;
    chase.set_target(target.Entity);
    *chase.mutable_curpos() = PointOf(creature.X, creature.Y);
    chase.set_speed(creature.Speed);
    Act(creature, protocol::Chase, &chase);
}

void RoomCreatures::StartRunAway(Creature& creature, float fromX, float fromY) {
    float dx = creature.X - fromX, dy = creature.Y - fromY;
    float length = std::hypot(dx, dy);
    if (length < 1e-3f) {
        const float angle = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(state.Random);
        dx = std::cos(angle);
        dy = std::sin(angle);
        length = 1;
    }
    const float distance = creature.Kind->runspeed() * 3.0f;  // three seconds of running
    std::tie(creature.GoalX, creature.GoalY) =
        Bound(creature, creature.X + dx / length * distance, creature.Y + dy / length * distance);
    creature.Target = 0;
    creature.Speed = creature.Kind->runspeed();
    protocol::AIRunAway run;
    *run.mutable_curpos() = PointOf(creature.X, creature.Y);
    *run.mutable_target() = PointOf(creature.GoalX, creature.GoalY);
    Act(creature, protocol::RunAway, &run);
}

std::pair<float, float> RoomCreatures::Bound(const Creature& creature, float x, float y) const {
    const auto& point = state.World.Map().aipointlist()[static_cast<int>(creature.Point)];
    const float leash = std::max(0.0f, point.activeradius() + creature.Kind->chaserange());
    const float dx = x - point.initx(), dy = y - point.inity();
    const float distance = std::hypot(dx, dy);
    if (distance > leash && distance > 0) {
        x = point.initx() + dx / distance * leash;
        y = point.inity() + dy / distance * leash;
    }
    return {Clamp(x, 0.0f, WorldTables::IslandSize), Clamp(y, 0.0f, WorldTables::IslandSize)};
}

bool RoomCreatures::Walk(Creature& creature, float x, float y, double dt) {
    std::tie(x, y) = Bound(creature, x, y);
    const float dx = x - creature.X, dy = y - creature.Y;
    const float distance = std::hypot(dx, dy);
    const float step = creature.Speed * static_cast<float>(dt);
    if (distance <= step || distance < 1e-4f) {
        creature.X = x;
        creature.Y = y;
    } else {
        creature.X += dx / distance * step;
        creature.Y += dy / distance * step;
    }
    area.Place(creature.ID, creature.X, creature.Y);
    return std::hypot(x - creature.X, y - creature.Y) < 0.05f;
}

void RoomCreatures::Hurt(Creature& creature, float damage, std::int32_t attacker, double now) {
    if (damage <= 0) {
        return;
    }
    creature.Blood = std::max(0.0f, creature.Blood - damage);
    if (creature.Blood > 0) {
        if (creature.Blood < creature.Kind->blood() * RunAwayShare && creature.Action != protocol::RunAway) {
            const RoomPlayer* from = state.FindByEntity(attacker);
            StartRunAway(creature, from ? from->X : creature.X, from ? from->Y : creature.Y);
        }
        return;
    }
    // Dead: told to those who see it (their clients remove it after its death), then it leaves
    // what its kind leaves, and its spawn point brings another after its spawn time.
    const Creature dead = creature;
    protocol::EntityDead message;
    message.set_entityid(dead.ID);
    outbox.SendEvent(area.CreatureWatchers(dead.ID), protocol::Evt_EntityDead, message);
    area.Unfile(dead.ID);
    state.Creatures.erase(dead.ID);
    const auto& point = state.World.Map().aipointlist()[static_cast<int>(dead.Point)];
    SpawnState& spawn = spawns[dead.Point];
    --spawn.Alive;
    const float low = std::max(0.0f, point.spawntime().min());
    const float high = std::max(low, point.spawntime().max());
    spawn.RespawnAt.push_back(now + std::uniform_real_distribution<double>(low, high)(state.Random));
    if (const pbcfg::AnimalRes* leftover = state.World.Leftover(dead.Kind->id())) {
        resources.Add(state.NewId(), leftover->res(), leftover->resname(), dead.X, dead.Y, leftover->radius(),
                      leftover->maxcount(), dead.ID);
    }
}

}  // namespace sw
