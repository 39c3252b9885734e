// The decisions of a bot in a room, made only from what the client shows: its own role's place
// and state, the resources and creatures the world view lists, the bag, and which recipes the
// crafting panel offers. It returns what a person would do next with the controls (push the
// joystick a way, press operate or attack, use a bag item, craft, leave); carrying it out is
// the bot player's business.
#pragma once

#include <glm/vec2.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sw {

enum class EBotAction {
    Idle,     // nothing worth doing (no resource known)
    Walk,     // push the joystick along Direction
    Operate,  // press the operate button at the resource Target
    Attack,   // press the attack button facing the creature Target
    Flee,     // push the joystick along Direction, away from the creature Target
    Eat,      // use the bag item Prop (food)
    Drink,    // use the bag item Prop (drink)
    Craft,    // craft the recipe Prop
    Leave,    // walk into the exit box and leave
};

struct BotDecision {
    EBotAction Action = EBotAction::Idle;
    glm::vec2 Direction{0.0f};  // unit length on the ground plane (world x, world z) for Walk and Flee
    int Target = 0;             // resource or creature id
    int Prop = 0;               // bag item or recipe
    std::string Why;            // one line for the log
};

// What the bot sees in one frame. Positions on the ground plane: (world x, world z).
struct BotView {
    glm::vec2 Position{0.0f};
    double Health = 1, Hunger = 1, Thirst = 1;  // fractions of the maximum
    struct Resource {
        int Id = 0;
        std::string Type;  // resource type name: "Wood", "Stone", "Water", "Fruit", ...
        glm::vec2 Position{0.0f};
        bool Shown = true;
    };
    std::vector<Resource> Resources;
    struct Creature {
        int Id = 0;
        glm::vec2 Position{0.0f};
        bool Dead = false;
    };
    std::vector<Creature> Creatures;
    std::map<int, int> Bag;  // prop type -> count
    std::vector<int> Foods, Drinks, Weapons;  // prop types of each use the tables name
    // Recipes the crafting panel offers as makeable now, with the prop each makes.
    struct Recipe {
        int Id = 0;
        int Makes = 0;
    };
    std::vector<Recipe> Craftable;
    std::vector<int> WantedTools;  // the tools a player keeps one of (axe, pickaxe, spear...)
    bool TimeUp = false;           // the bot's play time is over
};

class BotBrain {
public:
    static constexpr float ReachDistance = 2.5f;    // close enough to operate a resource
    static constexpr float DangerDistance = 8.0f;   // a creature this near is fought or fled
    static constexpr float AttackDistance = 2.5f;   // close enough to strike
    static constexpr double NeedThreshold = 0.5;    // eat or drink below half
    static constexpr double FightHealth = 0.5;      // fight only above half health, with a weapon

    static BotDecision Decide(const BotView& view);
};

}  // namespace sw
