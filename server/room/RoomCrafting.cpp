#include "server/room/RoomCrafting.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace sw {

void RoomCrafting::OnDropProp(RoomPlayer& player, const std::string& data) {
    protocol::DropPropMsg drop;
    protocol::DropPropResp result;
    const auto answer = [&](protocol::EError error, const std::string& why) {
        if (!why.empty()) {
            state.LogRefusal(player, "DropProp refused: " + why);
        }
        result.set_err(error);
        outbox.Send(player, protocol::DropPropResult, result);
    };
    if (!drop.ParseFromString(data)) {
        return answer(protocol::ErrorUnkonw, "does not parse");
    }
    result.set_prop(drop.prop());
    if (!player.BagReadable) {
        return answer(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    const std::int32_t count = player.Bag.Count(drop.prop());
    if (count < 1) {
        return answer(protocol::ErrDontHaveProp, "prop " + std::to_string(drop.prop()) + " not in the bag");
    }
    // The whole stack goes, as the client removes it.
    player.Bag.Take(drop.prop(), count);
    player.WriteBag();
    if (player.HandProp == drop.prop()) {
        player.HandProp = 0;
    }
    answer(protocol::EErrorNone, "");
}

void RoomCrafting::OnMakeProp(RoomPlayer& player, const protocol::PropMake& request) {
    PlayerRecord& record = *player.Record;
    protocol::PropMakeResp result;
    result.set_targetprop(request.targetprop());
    // A refusal charges nothing and answers ErrorUnkonw: the client then leaves its bag alone.
    const auto refuse = [&](const std::string& why) {
        state.LogRefusal(player, "MakeProp refused: " + why);
        result.set_err(protocol::ErrorUnkonw);
        result.set_hunger(record.Hunger);
        result.set_thirst(record.Thirst);
        outbox.Send(player, protocol::MakeProp, result);
    };
    if (!player.Active || player.Dead) {
        return refuse("not playing");
    }
    if (player.Form != pbcomm::FormHuman) {
        return refuse("not in human form");
    }
    if (!player.BagReadable) {
        return refuse("the stored bag is unreadable");
    }
    const pbcfg::PropFormula* formula = state.World.Formula(request.targetprop());
    if (!formula) {
        return refuse("no formula makes " + std::to_string(request.targetprop()));
    }
    std::map<std::int32_t, std::int64_t> needs;
    for (const auto& need : formula->needprops()) {
        if (need.count() > 0) {
            needs[need.type()] += need.count();
        }
    }
    for (const auto& [prop, count] : needs) {
        if (player.Bag.Count(prop) < count) {
            return refuse("lacks prop " + std::to_string(prop));
        }
    }
    if (record.Hunger < formula->needhunger() || record.Thirst < formula->needthirst()) {
        return refuse("too hungry or thirsty");
    }
    for (const auto& [prop, count] : needs) {
        player.Bag.Take(prop, static_cast<std::int32_t>(count));
    }
    record.Hunger = std::max(0.0f, record.Hunger - formula->needhunger());
    record.Thirst = std::max(0.0f, record.Thirst - formula->needthirst());
    const bool success =
        std::uniform_real_distribution<float>(0.0f, 1.0f)(state.Random) < formula->probability();
    if (success) {
        player.Bag.Add(formula->targetprop(), 1);
    }
    if (player.HandProp != 0 && player.Bag.Count(player.HandProp) < 1) {
        player.HandProp = 0;
    }
    player.WriteBag();
    result.set_err(success ? protocol::EErrorNone : protocol::ErrMakePropFailed);
    result.set_hunger(record.Hunger);
    result.set_thirst(record.Thirst);
    outbox.Send(player, protocol::MakeProp, result);
    outbox.SendRoleData(player);
}

void RoomCrafting::ReloadBag(RoomPlayer& player) {
    player.BagReadable = player.Bag.Read(player.Record->BagData);
    if (player.HandProp != 0 && player.Bag.Count(player.HandProp) < 1) {
        player.HandProp = 0;
    }
}

}  // namespace sw
