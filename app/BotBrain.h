// The decisions of a bot in a room, made only from what the client shows: its own role's place,
// hand and state, the resources and creatures the world lists, the bag, and what the client's
// configuration tables say about them (which tool a resource needs, what a recipe takes, what a
// food gives). It returns what a person would do next with the controls (push the joystick a
// way, pick a prop from the bag, press operate or attack, craft, leave); carrying it out is the
// island bot's business.
//
// The order of concerns: leave when the play time is over; a dangerous creature close by (fight
// it with a weapon and health to spare, else run); thirst and hunger below half (drink or eat
// what the bag holds, else go where water or food is); the tools a player keeps (craft one whose
// materials are in the bag, else gather what its recipe lacks); hunt a creature in sight with a
// weapon; else gather the nearest resource the bag's tools allow. A zombie hunts the humans in
// sight instead. A kept tool that can be neither
// made nor gathered for (the rocks are emptied) is bought in the market while there is gold.
#pragma once

#include <glm/vec2.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sw {

class Global;

enum class EBotAction {
    Idle,     // nothing worth doing
    Walk,     // push the joystick along Direction (toward Target when set)
    Hold,     // pick the bag prop Prop into the hand (0: the empty hand)
    Operate,  // press operate at the resource Target (0: the bare ground) with the hand as it is
    Eat,      // press operate with the food Prop in hand
    Drink,    // press operate with the drink Prop in hand
    Attack,   // press attack facing the creature Target along Direction
    Flee,     // push the joystick along Direction, away from the creature Target
    Craft,    // craft the prop Prop through the crafting panel
    Shop,     // buy the prop Prop in the market, if it is offered
    Leave,    // press the exit button and confirm
};

// What the configuration tables tell a player; built once from the client's tables.
struct BotRules {
    struct ResourceKind {
        int Tool = 0;  // the prop that must be in hand (0: bare hands)
        float NeedHunger = 0, NeedThirst = 0;
        std::vector<int> Gives;  // prop types an operation yields
        double Duration = 2.0;   // seconds an operation takes
    };
    std::map<std::string, ResourceKind> Resources;  // by resource type name ("Wood", ...)
    struct Recipe {
        int Makes = 0;
        std::map<int, int> Needs;  // prop type -> count
        float NeedHunger = 0, NeedThirst = 0;
    };
    std::map<int, Recipe> Recipes;  // by the prop made
    struct PropKind {
        std::string Name;
        bool Edible = false, Weapon = false, Tool = false;
        float Hunger = 0, Thirst = 0;  // what eating one gives
    };
    std::map<int, PropKind> Props;
    // The tools a player keeps one of, in the order they are worth making.
    std::vector<int> WantedTools;
    // A container tool and what it turns into where it is used (the empty bottle, filled at a
    // pond, is still the bottle): holding either counts as holding the tool.
    std::map<int, int> FilledForm;
    // The ground itself yields this resource type wherever no resource stands.
    std::string GroundType = "Loess";

    static BotRules FromTables(const Global& tables);
    // Whether the bag holds `tool`, or its filled form.
    bool Holds(const std::map<int, int>& bag, int tool) const;
    // A prop's name, or its number when it has no record.
    std::string PropName(int prop) const;
};

// What the bot sees at one moment. Positions on the ground plane: (world x, world z).
struct BotView {
    glm::vec2 Position{0.0f};
    double Health = 1, Hunger = 1, Thirst = 1;   // fractions of the maximum
    float HungerValue = 100, ThirstValue = 100;  // the values themselves (the tables' needs are in these)
    int HandProp = 0;                            // the prop held (0: empty hand or a plain material)
    int CurRes = 0;  // the resource whose volume the role stands in (0: bare ground)
    bool Zombie = false;
    int Gold = 0;
    bool CanShop = true;  // the market was not just found wanting
    int FleeingFrom = 0;  // the creature the bot was running from at its last look (0: none)
    struct Resource {
        int Id = 0;
        std::string Type;  // resource type name: "Wood", "Stone", "Water", "Fruit", ...
        glm::vec2 Position{0.0f};
        bool Shown = true;
    };
    std::vector<Resource> Resources;
    struct Creature {
        int Id = 0;
        std::string Name;
        glm::vec2 Position{0.0f};
        bool Dead = false;
        bool Dangerous = false;  // it bites (its kind has power)
    };
    std::vector<Creature> Creatures;
    struct Other {
        int Id = 0;
        glm::vec2 Position{0.0f};
    };
    std::vector<Other> Others;  // the other players' live roles
    std::map<int, int> Bag;     // prop type -> count
    std::set<int> Avoid;        // resources the bot has given up on for now
    bool TimeUp = false;        // the bot's play time is over
};

struct BotDecision {
    EBotAction Action = EBotAction::Idle;
    glm::vec2 Direction{0.0f};  // unit length on the ground plane for Walk, Attack and Flee
    int Target = 0;             // resource or creature id
    bool TargetIsCreature = false;
    int Prop = 0;     // bag prop or the prop to craft
    std::string Why;  // one line for the log
};

class BotBrain {
public:
    static constexpr float DangerDistance = 8.0f;  // a dangerous creature this near is fought or fled
    static constexpr float SafeDistance = 16.0f;   // one fled from is fled until this far
    static constexpr float AttackDistance = 2.0f;  // close enough to strike
    static constexpr float HuntDistance = 30.0f;   // a creature this near is hunted with a weapon
    static constexpr double NeedThreshold = 0.5;   // eat or drink below half
    static constexpr double FightHealth = 0.5;     // fight only above half health, with a weapon
    // Another player at a resource (within CrowdRadius) makes it count as this much farther:
    // a crowded rock is emptied before one gets to it.
    static constexpr float CrowdRadius = 3.0f;
    static constexpr float CrowdPenalty = 10.0f;

    static BotDecision Decide(const BotRules& rules, const BotView& view);
};

}  // namespace sw
