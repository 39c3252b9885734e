#include "server/room/RoomVitals.h"

#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sw {

using RoomMath::Clamp;
using RoomMath::Due;

namespace {

// A property value of the prop table ("30", "5.5"); 0 when it is not a number.
float PropertyValue(const std::string& text) {
    float value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
}

}  // namespace

void RoomVitals::Tick(double now) {
    for (auto& [id, player] : state.Players) {
        UpdateNeeds(player, now);
    }
}

void RoomVitals::UpdateNeeds(RoomPlayer& player, double now) {
    const float period = state.Tables.Global.rolepropertyupdaterate();
    if (period <= 0 || player.Dead || !Due(now, player.NextNeedsAt)) {
        return;
    }
    PlayerRecord& record = *player.Record;
    while (Due(now, player.NextNeedsAt) && record.CurBlood > 0) {
        player.NextNeedsAt += period;
        if (player.Form == pbcomm::FormZombie) {
            // A zombie needs nothing; its health runs out by the rate of its level.
            const auto* zombie = ZombieLevel(record);
            record.CurBlood =
                std::max(0.0f, record.CurBlood - (zombie ? zombie->blooddeclinerate() : 0.0f) * period);
            record.OnlineTime += period;
            continue;
        }
        // The decline rates are per second; an empty need wears on health instead.
        const auto& level = state.Tables.LevelFor(record.OnlineTime);
        const float hunger = level.hungerdeclinerate() * period;
        const float thirst = level.thirstdeclinerate() * period;
        if (record.Hunger > 0) {
            record.Hunger = std::max(0.0f, record.Hunger - hunger);
        } else {
            record.CurBlood -= hunger;
        }
        if (record.Thirst > 0) {
            record.Thirst = std::max(0.0f, record.Thirst - thirst);
        } else {
            record.CurBlood -= thirst;
        }
        record.CurBlood = std::max(0.0f, record.CurBlood);
        record.OnlineTime += period;
    }
    outbox.SendRoleData(player);
    if (record.CurBlood <= 0) {
        // The need that ran out killed; a zombie's health runs out by itself.
        Die(player, player.Form == pbcomm::FormZombie ? "zombie decay"
                    : record.Thirst <= 0                ? "thirst"
                                                        : "hunger");
    }
}

void RoomVitals::Eat(RoomPlayer& player, std::int32_t prop) {
    const pbcfg::PropCfg& cfg = *state.World.Prop(prop);
    PlayerRecord& record = *player.Record;
    const auto& level = state.Tables.LevelFor(record.OnlineTime);
    player.Bag.Take(prop, 1);
    for (const auto& property : cfg.propertylist()) {
        const float value = PropertyValue(property.value());
        switch (property.property()) {
            case pbcomm::EPHunger:
                record.Hunger = Clamp(record.Hunger + value, 0.0f, level.maxhunger());
                break;
            case pbcomm::EPThirst:
                record.Thirst = Clamp(record.Thirst + value, 0.0f, level.maxthirst());
                break;
            case pbcomm::EPHealth:
                record.CurBlood = Clamp(record.CurBlood + value, 0.0f, level.maxblood());
                break;
            default:
                break;
        }
    }
    // A filled container (P * 100 + 1, see the water rule) leaves the empty one when drunk;
    // the client hears of it as any granted prop.
    const std::int32_t container = prop > 100 && prop % 100 == 1 ? prop / 100 : 0;
    const bool giveBack = container != 0 && state.World.Prop(container) != nullptr;
    if (giveBack) {
        player.Bag.Add(container, 1);
    }
    player.WriteBag();
    protocol::OpOperateRes result;
    result.set_resulttype(protocol::ORTEat);
    result.set_prop(prop);
    result.set_count(1);
    outbox.SendOp({&player}, protocol::Operate, player.Entity, result);
    if (giveBack) {
        protocol::AddProps added;
        auto* item = added.add_list();
        item->set_type(container);
        item->set_count(1);
        outbox.SendEvent({&player}, protocol::EvtAddProps, added);
    }
    outbox.SendRoleData(player);
    if (record.CurBlood <= 0) {
        Die(player, "food");
    }
}

void RoomVitals::Hurt(RoomPlayer& victim, float damage, bool byZombie, bool byCreature) {
    if (victim.Dead || damage <= 0) {
        return;
    }
    PlayerRecord& record = *victim.Record;
    record.CurBlood = std::max(0.0f, record.CurBlood - damage);
    outbox.SendRoleData(victim);
    if (record.CurBlood > 0) {
        return;
    }
    // A human killed by a zombie, or bitten to death while starving, rises as a zombie.
    const bool starving = record.Hunger <= 0 && record.Thirst <= 0;
    if (victim.Form == pbcomm::FormHuman && (byZombie || (byCreature && starving)) && ZombieLevel(record)) {
        TurnZombie(victim);
    } else {
        Die(victim, byCreature ? "creature" : "player");
    }
}

void RoomVitals::TurnZombie(RoomPlayer& player) {
    PlayerRecord& record = *player.Record;
    player.Form = pbcomm::FormZombie;
    player.Speed = state.Tables.Role.zombiespeed();
    player.HandProp = 0;
    player.SprintEndsAt = -1;
    record.CurBlood = ZombieLevel(record)->maxblood();
    protocol::ChangeForm change;
    change.set_form(pbcomm::FormZombie);
    change.set_entityid(player.Entity);
    change.set_speed(player.Speed);
    const auto watchers = area.Watchers(player, true);
    outbox.SendEvent(watchers, protocol::EvtChangeForm, change);
    // The clients take the new form's speed from a speed update (the form change's is not read).
    protocol::UpdateSpeed speed;
    speed.set_entityid(player.Entity);
    speed.set_speed(player.Speed);
    outbox.SendEvent(watchers, protocol::EvtUpdateSpeed, speed);
    outbox.SendRoleData(player);
    ServerLog::Info("room " + std::to_string(state.RoomId) + ": " + record.Name + " became a zombie");
    state.Save(player);
}

void RoomVitals::Die(RoomPlayer& player, std::string_view cause) {
    player.Dead = true;
    player.PendingMove.reset();
    player.Record->CurBlood = 0;
    // A dead player no longer belongs to the room: only a restart brings it back.
    player.Record->SpaceID = 0;
    state.RememberedPoints.erase(player.Record->Id);
    protocol::EntityDead dead;
    dead.set_entityid(player.Entity);
    outbox.SendEvent(area.Watchers(player, true), protocol::Evt_EntityDead, dead);
    ServerLog::Info("room " + std::to_string(state.RoomId) + ": " + player.Record->Name + " died (" +
                    std::string(cause) + ")");
    state.Save(player);
}

const pbcfg::ZombieLevelCfg* RoomVitals::ZombieLevel(const PlayerRecord& record) const {
    const auto& levels = state.Tables.Role.zombielevelcfgs();
    if (levels.empty()) {
        return nullptr;
    }
    // The zombie level follows the human level of the same online time.
    const int level = state.Tables.LevelFor(record.OnlineTime).level();
    for (const auto& zombie : levels) {
        if (zombie.level() == level) {
            return &zombie;
        }
    }
    return &levels[levels.size() - 1];
}

}  // namespace sw
