#include "server/room/RoomCombat.h"

#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <cmath>

namespace sw {

using RoomMath::CooledDown;
using RoomMath::Due;
using RoomMath::Finite;

void RoomCombat::OnAttack(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpAttack attack;
    if (!attack.ParseFromString(data) || !Finite(attack.direction().x(), attack.direction().y())) {
        return state.LogRefusal(player, "OTAttack refused: does not parse");
    }
    const float length = std::hypot(attack.direction().x(), attack.direction().y());
    if (length < 1e-6f) {
        return state.LogRefusal(player, "OTAttack refused: no direction");
    }
    const bool zombie = player.Form == pbcomm::FormZombie;
    const double cooldown = zombie ? state.Tables.Role.zombieattackcd() : state.Tables.Role.humanattackcd();
    if (!CooledDown(now, player.LastAttackAt, cooldown)) {
        return state.LogRefusal(player, "OTAttack refused: before the attack cooldown");
    }
    // A zombie fights with its hands; a human with the weapon it names, if it holds one.
    const std::int32_t weapon = zombie ? 0 : attack.weapon();
    const pbcfg::PropCfg* weaponCfg = nullptr;
    if (weapon != 0) {
        weaponCfg = state.World.Prop(weapon);
        if (!weaponCfg || !weaponCfg->isweapon() || player.Bag.Count(weapon) < 1 || !player.BagReadable) {
            return state.LogRefusal(
                player, "OTAttack refused: " + std::to_string(weapon) + " is not a weapon in the bag");
        }
    }
    player.LastAttackAt = now;
    const float dx = attack.direction().x() / length;
    const float dy = attack.direction().y() / length;

    protocol::OpAttackResp result;
    result.mutable_position()->set_x(player.X);
    result.mutable_position()->set_y(player.Y);
    result.mutable_direction()->set_x(dx);
    result.mutable_direction()->set_y(dy);
    result.set_prop(weapon);

    if (weaponCfg && weaponCfg->flyspeed() > 0) {
        // Thrown: one leaves the bag and flies until it meets someone or reaches its range.
        flights.Throw(player, *weaponCfg, dx, dy, result);
        return;
    }

    const float range = weaponCfg ? weaponCfg->range() : state.Tables.Role.attackdistance();
    float power = 0;
    if (weaponCfg) {
        power = weaponCfg->power();
    } else if (zombie) {
        const auto* level = vitals.ZombieLevel(*player.Record);
        power = level ? level->power() : 0.0f;
    } else {
        power = state.Tables.LevelFor(player.Record->OnlineTime).power();
    }
    const std::int32_t target = FindTarget(player, dx, dy, range);
    result.set_target(target);
    outbox.SendOp(area.Watchers(player, true), protocol::OTAttack, player.Entity, result);
    if (target == 0) {
        return;
    }
    const std::int32_t attacker = player.Entity;
    const std::uint64_t session = player.Session;
    if (RoomPlayer* victim = state.FindByEntity(target)) {
        vitals.Hurt(*victim, power, zombie, false);
    } else if (auto found = state.Creatures.find(target); found != state.Creatures.end()) {
        creatures.Hurt(found->second, power, attacker, now);
    }
    // A weapon that lands a blow may break: it leaves the bag and its owner is told.
    RoomPlayer* owner = state.Find(session);
    if (owner && weaponCfg && weaponCfg->damageprobability() > 0 &&
        std::uniform_int_distribution<int>(0, 99)(state.Random) < weaponCfg->damageprobability()) {
        owner->Bag.Take(weapon, 1);
        owner->WriteBag();
        if (owner->Bag.Count(weapon) < 1 && owner->HandProp == weapon) {
            owner->HandProp = 0;
        }
        protocol::PropBreakDown broken;
        broken.set_prop(weapon);
        broken.set_entityid(owner->Entity);
        outbox.SendEvent({owner}, protocol::EvtPropBreakDown, broken);
    }
}

std::int32_t RoomCombat::FindTarget(const RoomPlayer& attacker, float dx, float dy, float range) {
    float largestCollider = state.Tables.Role.collider();
    for (const auto& [id, creature] : state.Creatures) {
        largestCollider = std::max(largestCollider, creature.Kind->collider());
    }
    std::int32_t best = 0;
    float bestDistance = 0;
    area.ForEachWithin(attacker.X, attacker.Y, range + largestCollider, [&](std::int32_t entity) {
        if (entity == attacker.Entity) {
            return;  // nobody hits themselves
        }
        const std::optional<RoomState::HitBody> body = state.Hittable(entity);
        if (!body) {
            return;
        }
        const float x = body->X, y = body->Y, collider = body->Collider;
        const float ex = x - attacker.X, ey = y - attacker.Y;
        const float distance = std::hypot(ex, ey);
        if (distance > range + collider) {
            return;
        }
        // In front: within the attack's angle, unless the bodies already touch.
        if (distance > collider && (ex * dx + ey * dy) / distance < AttackHalfAngleCos) {
            return;
        }
        if (best == 0 || distance < bestDistance) {
            best = entity;
            bestDistance = distance;
        }
    });
    return best;
}

void RoomCombat::OnZombieOperate(RoomPlayer& player, double now) {
    if (player.Form != pbcomm::FormZombie) {
        return state.LogRefusal(player, "ZombieOperate refused: not a zombie");
    }
    if (!CooledDown(now, player.LastZombieOperateAt, state.Tables.Role.zombieoperatecd())) {
        return state.LogRefusal(player, "ZombieOperate refused: before the operate cooldown");
    }
    player.LastZombieOperateAt = now;
    player.Speed = state.Tables.Role.zombiemaxspeed();
    player.SprintEndsAt = now + std::max(0.0f, state.Tables.Role.zombieaddspeedduring());
    protocol::UpdateSpeed speed;
    speed.set_entityid(player.Entity);
    speed.set_speed(player.Speed);
    outbox.SendOp(area.Watchers(player, true), protocol::ZombieOperate, player.Entity, speed);
}

void RoomCombat::Tick(double now) {
    for (auto& [id, player] : state.Players) {
        if (player.SprintEndsAt < 0 || !Due(now, player.SprintEndsAt)) {
            continue;
        }
        player.SprintEndsAt = -1;
        if (player.Dead || player.Form != pbcomm::FormZombie) {
            continue;
        }
        player.Speed = state.Tables.Role.zombiespeed();
        protocol::UpdateSpeed speed;
        speed.set_entityid(player.Entity);
        speed.set_speed(player.Speed);
        outbox.SendEvent(area.Watchers(player, true), protocol::EvtUpdateSpeed, speed);
    }
}

}  // namespace sw
