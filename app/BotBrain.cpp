#include "app/BotBrain.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace sw {

namespace {

int Has(const BotView& view, const std::vector<int>& kinds) {
    for (int prop : kinds) {
        auto it = view.Bag.find(prop);
        if (it != view.Bag.end() && it->second > 0) return prop;
    }
    return 0;
}

glm::vec2 Toward(glm::vec2 from, glm::vec2 to) {
    const glm::vec2 d = to - from;
    const float length = glm::length(d);
    return length > 1e-4f ? d / length : glm::vec2(0.0f);
}

// The nearest shown resource of one of `types` (any type when empty).
const BotView::Resource* Nearest(const BotView& view, const std::vector<std::string>& types) {
    const BotView::Resource* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& res : view.Resources) {
        if (!res.Shown) continue;
        // Loess is the ground itself, everywhere: never worth walking to.
        if (res.Type == "Loess" || res.Type == "ResNone") continue;
        if (!types.empty() && std::find(types.begin(), types.end(), res.Type) == types.end()) continue;
        const float distance = glm::distance(view.Position, res.Position);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &res;
        }
    }
    return best;
}

BotDecision GoTo(const BotView& view, const BotView::Resource& res, const std::string& why) {
    BotDecision decision;
    decision.Target = res.Id;
    if (glm::distance(view.Position, res.Position) <= BotBrain::ReachDistance) {
        decision.Action = EBotAction::Operate;
        decision.Why = why + ": operate " + res.Type + " " + std::to_string(res.Id);
    } else {
        decision.Action = EBotAction::Walk;
        decision.Direction = Toward(view.Position, res.Position);
        decision.Why = why + ": walk to " + res.Type + " " + std::to_string(res.Id);
    }
    return decision;
}

}  // namespace

BotDecision BotBrain::Decide(const BotView& view) {
    BotDecision decision;
    if (view.TimeUp) {
        decision.Action = EBotAction::Leave;
        decision.Why = "play time over: leave";
        return decision;
    }

    // A creature close by comes first: fight it with a weapon and health to spare, else run.
    const BotView::Creature* threat = nullptr;
    float threatDistance = DangerDistance;
    for (const auto& creature : view.Creatures) {
        if (creature.Dead) continue;
        const float distance = glm::distance(view.Position, creature.Position);
        if (distance <= threatDistance) {
            threatDistance = distance;
            threat = &creature;
        }
    }
    if (threat) {
        decision.Target = threat->Id;
        if (Has(view, view.Weapons) && view.Health > FightHealth) {
            if (threatDistance <= AttackDistance) {
                decision.Action = EBotAction::Attack;
                decision.Direction = Toward(view.Position, threat->Position);
                decision.Why = "creature " + std::to_string(threat->Id) + " in reach: attack";
            } else {
                decision.Action = EBotAction::Walk;
                decision.Direction = Toward(view.Position, threat->Position);
                decision.Why = "creature " + std::to_string(threat->Id) + " near: close in";
            }
        } else {
            decision.Action = EBotAction::Flee;
            glm::vec2 away = Toward(threat->Position, view.Position);
            // Standing on the creature: any way out is away.
            decision.Direction = glm::length(away) > 0.0f ? away : glm::vec2(1.0f, 0.0f);
            decision.Why = "creature " + std::to_string(threat->Id) + " near and no fight in hand: flee";
        }
        return decision;
    }

    // Needs below half: eat or drink from the bag, else go where food or water is.
    const bool hungry = view.Hunger < NeedThreshold;
    const bool thirsty = view.Thirst < NeedThreshold;
    // The lower need first.
    if (thirsty && (!hungry || view.Thirst <= view.Hunger)) {
        if (int drink = Has(view, view.Drinks)) {
            decision.Action = EBotAction::Drink;
            decision.Prop = drink;
            decision.Why = "thirsty: drink " + std::to_string(drink);
            return decision;
        }
        if (const auto* water = Nearest(view, {"Water"})) return GoTo(view, *water, "thirsty");
    }
    if (hungry) {
        if (int food = Has(view, view.Foods)) {
            decision.Action = EBotAction::Eat;
            decision.Prop = food;
            decision.Why = "hungry: eat " + std::to_string(food);
            return decision;
        }
        if (const auto* fruit = Nearest(view, {"Fruit", "Meat", "Insect"})) return GoTo(view, *fruit, "hungry");
    }
    if (thirsty) {
        if (const auto* water = Nearest(view, {"Water"})) return GoTo(view, *water, "thirsty");
    }

    // A tool it lacks, when the panel offers its recipe.
    for (int tool : view.WantedTools) {
        if (view.Bag.count(tool) && view.Bag.at(tool) > 0) continue;
        for (const auto& recipe : view.Craftable) {
            if (recipe.Makes != tool) continue;
            decision.Action = EBotAction::Craft;
            decision.Prop = recipe.Id;
            decision.Why = "lacks tool " + std::to_string(tool) + ": craft recipe " + std::to_string(recipe.Id);
            return decision;
        }
    }

    if (const auto* res = Nearest(view, {})) return GoTo(view, *res, "gather");
    decision.Why = "nothing in sight";
    return decision;
}

}  // namespace sw
