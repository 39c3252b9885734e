#include "app/BotBrain.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>

#include "config/EnumName.h"
#include "config/Global.h"

namespace sw {

BotRules BotRules::FromTables(const Global& tables) {
    BotRules rules;
    for (const pbcfg::NatureResCfg& cfg : tables.ResMng.All()) {
        ResourceKind kind;
        kind.Tool = cfg.collecttool();
        kind.NeedHunger = cfg.needhunger();
        kind.NeedThirst = cfg.needthirst();
        kind.Gives.assign(cfg.hasproptypes().begin(), cfg.hasproptypes().end());
        kind.Duration = cfg.duration();
        rules.Resources[EnumName(cfg.type())] = std::move(kind);
    }
    for (const pbcfg::PropFormula& formula : tables.PropFormulaConfig.All()) {
        Recipe recipe;
        recipe.Makes = formula.targetprop();
        for (const pbcomm::PropItem& need : formula.needprops()) recipe.Needs[need.type()] += need.count();
        recipe.NeedHunger = formula.needhunger();
        recipe.NeedThirst = formula.needthirst();
        rules.Recipes[recipe.Makes] = std::move(recipe);
    }
    for (const pbcfg::PropCfg& cfg : tables.PropConfig.All()) {
        PropKind kind;
        kind.Name = cfg.name();
        kind.Edible = cfg.edible();
        kind.Weapon = cfg.isweapon();
        kind.Tool = cfg.istool();
        for (const pbcomm::PropertyItem& property : cfg.propertylist()) {
            float value = 0;
            try {
                value = std::stof(property.value());
            } catch (const std::exception&) {
                continue;  // a value that is no number gives nothing
            }
            if (property.property() == pbcomm::EPHunger) kind.Hunger += value;
            if (property.property() == pbcomm::EPThirst) kind.Thirst += value;
        }
        rules.Props[cfg.type()] = std::move(kind);
    }
    // The tools worth keeping: every gathering tool a resource asks for, then a weapon, each
    // only when a recipe makes it, in the order of the fewest materials (what a new player can
    // make first comes first).
    // How many materials a recipe takes in all.
    const auto materials = [](const Recipe& recipe) {
        std::size_t total = 0;
        for (const auto& [need, count] : recipe.Needs) total += static_cast<std::size_t>(count);
        return total;
    };
    std::vector<int> tools;
    for (const auto& [type, kind] : rules.Resources)
        if (kind.Tool > 0 && std::find(tools.begin(), tools.end(), kind.Tool) == tools.end())
            tools.push_back(kind.Tool);
    int weapon = 0;
    std::size_t weaponCost = std::numeric_limits<std::size_t>::max();
    for (const auto& [makes, recipe] : rules.Recipes) {
        auto prop = rules.Props.find(makes);
        if (prop == rules.Props.end() || !prop->second.Weapon) continue;
        const std::size_t cost = materials(recipe);
        if (cost < weaponCost) {
            weaponCost = cost;
            weapon = makes;
        }
    }
    if (weapon && std::find(tools.begin(), tools.end(), weapon) == tools.end()) tools.push_back(weapon);
    std::erase_if(tools, [&](int tool) { return !rules.Recipes.contains(tool); });
    // Fewest materials first, but a tool whose materials only a tool not yet chosen gathers
    // waits for that one (the bottle's loess needs the pick).
    const auto cost = [&](int tool) { return materials(rules.Recipes.at(tool)); };
    std::stable_sort(tools.begin(), tools.end(), [&](int a, int b) { return cost(a) < cost(b); });
    std::vector<int> ordered;
    auto gatherable = [&](int prop) {
        for (const auto& [type, kind] : rules.Resources)
            if (std::find(kind.Gives.begin(), kind.Gives.end(), prop) != kind.Gives.end() &&
                (kind.Tool == 0 || std::find(ordered.begin(), ordered.end(), kind.Tool) != ordered.end()))
                return true;
        return false;
    };
    while (!tools.empty()) {
        auto next = std::find_if(tools.begin(), tools.end(), [&](int tool) {
            for (const auto& [need, count] : rules.Recipes.at(tool).Needs)
                if (!gatherable(need)) return false;
            return true;
        });
        if (next == tools.end()) next = tools.begin();
        ordered.push_back(*next);
        tools.erase(next);
    }
    tools = std::move(ordered);
    rules.WantedTools = tools;
    // A resource whose tool turns into its yield (an empty container P filled to P * 100 + 1)
    // does not use the tool up.
    for (const auto& [type, kind] : rules.Resources)
        for (int gives : kind.Gives)
            if (kind.Tool > 0 && gives == kind.Tool * 100 + 1) rules.FilledForm[kind.Tool] = gives;
    return rules;
}

bool BotRules::Holds(const std::map<int, int>& bag, int tool) const {
    const auto count = [&](int prop) {
        const auto it = bag.find(prop);
        return it == bag.end() ? 0 : it->second;
    };
    const auto filled = FilledForm.find(tool);
    return count(tool) > 0 || (filled != FilledForm.end() && count(filled->second) > 0);
}

std::string BotRules::PropName(int prop) const {
    auto it = Props.find(prop);
    return it != Props.end() && !it->second.Name.empty() ? it->second.Name : "prop " + std::to_string(prop);
}

namespace {

int CountOf(const BotView& view, int prop) {
    auto it = view.Bag.find(prop);
    return it == view.Bag.end() ? 0 : it->second;
}

glm::vec2 Toward(glm::vec2 from, glm::vec2 to) {
    const glm::vec2 d = to - from;
    const float length = glm::length(d);
    return length > 1e-4f ? d / length : glm::vec2(0.0f);
}

class Thinking {
public:
    Thinking(const BotRules& r, const BotView& v) : rules(r), view(v) {}

    BotDecision Decide() {
        if (view.TimeUp) return Make(EBotAction::Leave, "play time over: leave");
        if (view.Zombie) return Zombie();
        if (auto d = Threat()) return *d;
        if (auto d = Needs()) return *d;
        // A new player with an empty bag picks up whatever is nearest first.
        if (view.Bag.empty() ||
            std::all_of(view.Bag.begin(), view.Bag.end(), [](const auto& e) { return e.second <= 0; }))
            if (auto d = Gather({}, "first find")) return *d;
        if (auto d = Tools()) return *d;
        if (auto d = Hunt()) return *d;
        if (auto d = Gather({}, "gather")) return *d;
        return Make(EBotAction::Idle, "nothing in sight");
    }

private:
    BotDecision Make(EBotAction action, std::string why) const {
        BotDecision d;
        d.Action = action;
        d.Why = std::move(why);
        return d;
    }

    // A zombie gathers nothing: it goes for the nearest player in sight and bites.
    BotDecision Zombie() const {
        const BotView::Other* prey = nullptr;
        float best = BotBrain::HuntDistance;
        for (const auto& other : view.Others) {
            const float distance = glm::distance(view.Position, other.Position);
            if (distance <= best) {
                best = distance;
                prey = &other;
            }
        }
        if (!prey) return Make(EBotAction::Idle, "a zombie with no one in sight");
        BotDecision d;
        d.Target = prey->Id;
        d.TargetIsCreature = true;  // an entity, not a resource
        d.Direction = Toward(view.Position, prey->Position);
        d.Action = best <= BotBrain::AttackDistance ? EBotAction::Attack : EBotAction::Walk;
        d.Why = std::string("zombie: ") + (d.Action == EBotAction::Attack ? "bite " : "chase ") + "player " +
                std::to_string(prey->Id);
        return d;
    }

    const BotRules::PropKind* Kind(int prop) const {
        auto it = rules.Props.find(prop);
        return it == rules.Props.end() ? nullptr : &it->second;
    }

    // The best weapon in the bag (the knife counts), or 0.
    int Weapon() const {
        for (const auto& [prop, count] : view.Bag)
            if (count > 0)
                if (const auto* kind = Kind(prop); kind && kind->Weapon) return prop;
        return 0;
    }

    // A creature to deal with: the nearest live one within `range` (dangerous ones only when asked).
    // The creature fled from keeps counting as near until SafeDistance (else the bot would turn
    // back as soon as it is out of DangerDistance and run into it again).
    const BotView::Creature* NearestCreature(float range, bool dangerousOnly) const {
        const BotView::Creature* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (const auto& creature : view.Creatures) {
            if (creature.Dead || (dangerousOnly && !creature.Dangerous)) continue;
            const float distance = glm::distance(view.Position, creature.Position);
            const float reach = dangerousOnly && creature.Id == view.FleeingFrom
                                    ? std::max(range, BotBrain::SafeDistance)
                                    : range;
            if (distance <= reach && distance <= bestDistance) {
                bestDistance = distance;
                best = &creature;
            }
        }
        return best;
    }

    BotDecision Strike(const BotView::Creature& creature, int weapon, const std::string& why) const {
        BotDecision d;
        d.Target = creature.Id;
        d.TargetIsCreature = true;
        const float distance = glm::distance(view.Position, creature.Position);
        if (view.HandProp != weapon) {
            d.Action = EBotAction::Hold;
            d.Prop = weapon;
            d.Why = why + ": take " + rules.PropName(weapon) + " in hand";
        } else if (distance <= BotBrain::AttackDistance) {
            d.Action = EBotAction::Attack;
            d.Direction = Toward(view.Position, creature.Position);
            d.Why = why + ": attack " + creature.Name + " " + std::to_string(creature.Id);
        } else {
            d.Action = EBotAction::Walk;
            d.Direction = Toward(view.Position, creature.Position);
            d.Why = why + ": close in on " + creature.Name + " " + std::to_string(creature.Id);
        }
        return d;
    }

    bool CanFight() const { return Weapon() != 0 && view.Health > BotBrain::FightHealth; }

    // A biting creature near `where`: no place to go without a fight in hand (else the bot
    // would flee and come back for ever).
    bool NearDanger(glm::vec2 where) const {
        for (const auto& creature : view.Creatures)
            if (!creature.Dead && creature.Dangerous &&
                glm::distance(creature.Position, where) <= BotBrain::DangerDistance * 1.5f)
                return true;
        return false;
    }

    std::optional<BotDecision> Threat() const {
        const BotView::Creature* threat = NearestCreature(BotBrain::DangerDistance, true);
        if (!threat) return std::nullopt;
        const int weapon = Weapon();
        if (weapon && view.Health > BotBrain::FightHealth)
            return Strike(*threat, weapon, threat->Name + " near");
        BotDecision d = Make(EBotAction::Flee, threat->Name + " near and no fight in hand: flee");
        d.Target = threat->Id;
        d.TargetIsCreature = true;
        const glm::vec2 away = Toward(threat->Position, view.Position);
        // Standing on the creature: any way out is away.
        d.Direction = glm::length(away) > 0.0f ? away : glm::vec2(1.0f, 0.0f);
        return d;
    }

    // Consume `prop`: take it in hand first, then press operate.
    BotDecision Consume(int prop, EBotAction action, const std::string& why) const {
        if (view.HandProp != prop) {
            BotDecision d = Make(EBotAction::Hold, why + ": take " + rules.PropName(prop) + " in hand");
            d.Prop = prop;
            return d;
        }
        BotDecision d = Make(
            action, why + ": " + (action == EBotAction::Drink ? "drink " : "eat ") + rules.PropName(prop));
        d.Prop = prop;
        return d;
    }

    // The bag's edible prop that gives the most of hunger (or of thirst), 0 when none gives any.
    int BestFood(bool forThirst) const {
        int best = 0;
        float bestValue = 0;
        for (const auto& [prop, count] : view.Bag) {
            const auto* kind = Kind(prop);
            if (count <= 0 || !kind || !kind->Edible || !kind->Tool) continue;
            const float value = forThirst ? kind->Thirst : kind->Hunger;
            if (value > bestValue) {
                bestValue = value;
                best = prop;
            }
        }
        return best;
    }

    // Resource types whose operation yields `prop`.
    std::vector<std::string> Yielding(int prop) const {
        std::vector<std::string> types;
        for (const auto& [type, kind] : rules.Resources)
            if (std::find(kind.Gives.begin(), kind.Gives.end(), prop) != kind.Gives.end())
                types.push_back(type);
        return types;
    }

    std::vector<std::string> Yielding(const std::vector<int>& props) const {
        std::vector<std::string> types;
        for (int prop : props)
            for (auto& type : Yielding(prop))
                if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
        return types;
    }

    std::optional<BotDecision> Needs() const {
        const bool hungry = view.Hunger < BotBrain::NeedThreshold;
        const bool thirsty = view.Thirst < BotBrain::NeedThreshold;
        if (!hungry && !thirsty) return std::nullopt;
        // The lower need first.
        const bool thirstFirst = thirsty && (!hungry || view.Thirst <= view.Hunger);
        for (bool forThirst : {thirstFirst, !thirstFirst}) {
            if (forThirst ? !thirsty : !hungry) continue;
            const std::string why = forThirst ? "thirsty" : "hungry";
            if (int food = BestFood(forThirst)) {
                const auto* kind = Kind(food);
                const bool drink = kind && kind->Thirst > kind->Hunger;
                return Consume(food, drink ? EBotAction::Drink : EBotAction::Eat, why);
            }
            // Go where it grows: the resources whose yield gives the need.
            std::vector<int> gives;
            for (const auto& [prop, kind] : rules.Props)
                if (kind.Edible && kind.Tool && (forThirst ? kind.Thirst : kind.Hunger) > 0)
                    gives.push_back(prop);
            if (auto d = Gather(Yielding(gives), why)) return d;
        }
        return std::nullopt;
    }

    std::optional<BotDecision> Tools() const {
        int stuck = 0;
        for (int tool : rules.WantedTools) {
            if (rules.Holds(view.Bag, tool)) continue;
            const BotRules::Recipe& recipe = rules.Recipes.at(tool);
            std::vector<int> lacking;
            for (const auto& [need, count] : recipe.Needs)
                if (CountOf(view, need) < count) lacking.push_back(need);
            if (lacking.empty()) {
                if (view.HungerValue < recipe.NeedHunger || view.ThirstValue < recipe.NeedThirst) continue;
                BotDecision d = Make(EBotAction::Craft, "lacks " + rules.PropName(tool) + ": craft it");
                d.Prop = tool;
                return d;
            }
            if (auto d = Gather(Yielding(lacking), "for " + rules.PropName(tool))) return d;
            // Nothing in reach gives what it lacks: the next tool may be makeable, else the
            // market may sell it.
            if (!stuck) stuck = tool;
        }
        if (stuck && view.CanShop && view.Gold > 0) {
            BotDecision d =
                Make(EBotAction::Shop, "nothing gives what " + rules.PropName(stuck) + " needs: buy it");
            d.Prop = stuck;
            return d;
        }
        return std::nullopt;
    }

    std::optional<BotDecision> Hunt() const {
        const int weapon = Weapon();
        if (!weapon || view.Health <= BotBrain::FightHealth) return std::nullopt;
        const BotView::Creature* prey = NearestCreature(BotBrain::HuntDistance, false);
        if (!prey) return std::nullopt;
        return Strike(*prey, weapon, "hunt");
    }

    // Whether the bag holds the tool `kind` asks for, and the player has the stamina.
    bool CanGather(const BotRules::ResourceKind& kind) const {
        if (kind.Tool > 0 && CountOf(view, kind.Tool) <= 0) return false;
        return view.HungerValue >= kind.NeedHunger && view.ThirstValue >= kind.NeedThirst;
    }

    // At the resource: the right hand first, then operate.
    BotDecision Work(int id, const std::string& type, const BotRules::ResourceKind& kind,
                     const std::string& why) const {
        const std::string what = type + (id ? " " + std::to_string(id) : std::string(" ground"));
        const auto* held = Kind(view.HandProp);
        BotDecision d;
        d.Target = id;
        if (kind.Tool > 0 && view.HandProp != kind.Tool) {
            d.Action = EBotAction::Hold;
            d.Prop = kind.Tool;
            d.Why = why + ": take " + rules.PropName(kind.Tool) + " in hand for " + what;
        } else if (kind.Tool == 0 && held && held->Edible) {
            // Food in hand would be eaten instead.
            d.Action = EBotAction::Hold;
            d.Prop = 0;
            d.Why = why + ": empty the hand for " + what;
        } else {
            d.Action = EBotAction::Operate;
            d.Why = why + ": operate " + what;
        }
        return d;
    }

    // Walk to the nearest gatherable resource of `types` (any type when empty) and work it.
    std::optional<BotDecision> Gather(const std::vector<std::string>& types, const std::string& why) const {
        auto wanted = [&](const std::string& type) {
            return types.empty() || std::find(types.begin(), types.end(), type) != types.end();
        };
        // The bare ground yields where the role stands, no walk needed; only when asked for by name: else a
        // bot with a pick would dig on the spot for ever.
        if (!types.empty() && view.CurRes == 0 && !view.Avoid.contains(0) && wanted(rules.GroundType)) {
            auto ground = rules.Resources.find(rules.GroundType);
            if (ground != rules.Resources.end() && CanGather(ground->second))
                return Work(0, rules.GroundType, ground->second, why);
        }
        const BotView::Resource* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (const auto& res : view.Resources) {
            if (!res.Shown || view.Avoid.contains(res.Id) || !wanted(res.Type)) continue;
            if (!CanFight() && NearDanger(res.Position)) continue;
            auto kind = rules.Resources.find(res.Type);
            if (kind == rules.Resources.end() || !CanGather(kind->second)) continue;
            float rank = glm::distance(view.Position, res.Position);
            for (const auto& other : view.Others)
                if (glm::distance(other.Position, res.Position) <= BotBrain::CrowdRadius)
                    rank += BotBrain::CrowdPenalty;
            // Standing in it: nothing is nearer.
            if (res.Id == view.CurRes) rank = -1.0f;
            if (rank < bestDistance) {
                bestDistance = rank;
                best = &res;
            }
        }
        if (!best) return std::nullopt;
        const auto& kind = rules.Resources.at(best->Type);
        if (best->Id == view.CurRes) return Work(best->Id, best->Type, kind, why);
        BotDecision d;
        d.Action = EBotAction::Walk;
        d.Target = best->Id;
        d.Direction = Toward(view.Position, best->Position);
        d.Why = why + ": walk to " + best->Type + " " + std::to_string(best->Id);
        return d;
    }

    const BotRules& rules;
    const BotView& view;
};

}  // namespace

BotDecision BotBrain::Decide(const BotRules& rules, const BotView& view) {
    return Thinking(rules, view).Decide();
}

}  // namespace sw
