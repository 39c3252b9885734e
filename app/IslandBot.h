// A player's hands and eyes in a room: each moment it reads what the client shows (the local
// role, the resources and creatures of the game scene, the player state and the bag) into a
// BotView, asks the BotBrain what to do, and does it with the controls a person uses: the game
// pad's left stick steers through the HUD's joystick; the HUD's 采集 and 攻击 buttons operate
// and attack; the bag button, the bag's cells and the crafting tab pick props and craft; the
// exit button leaves. It never sends a message itself.
//
// What it notices is reported as events, one line each (gathered 2 石头, crafted 石刀, ate 浆果,
// attacked 兔子 12), and counted. Boxes are the owner's business: the owner calls Tick only
// while none is shown.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/BotBrain.h"
#include "platform/core/Handle.h"

namespace sw {

class Engine;
class GameScene;

enum class EBotEvent { Gathered, Crafted, Bought, Ate, Drank, Attacked, Fled, Left };

struct BotCounts {
    int Gathered = 0;  // operations that brought props into the bag
    int Crafted = 0;
    std::vector<int> CraftedProps;  // what was crafted, in order
    int Bought = 0;
    int Ate = 0, Drank = 0;
    int Attacks = 0;

    // Adds the counts of another stay (a restart shows the room again).
    BotCounts& operator+=(const BotCounts& other) {
        Gathered += other.Gathered;
        Crafted += other.Crafted;
        CraftedProps.insert(CraftedProps.end(), other.CraftedProps.begin(), other.CraftedProps.end());
        Bought += other.Bought;
        Ate += other.Ate;
        Drank += other.Drank;
        Attacks += other.Attacks;
        return *this;
    }
};

class IslandBot {
public:
    using EventSink = std::function<void(EBotEvent, const std::string& line)>;
    // Seconds between two looks at the world (a person's reaction time).
    static constexpr double ThinkInterval = 0.25;

    // `who` names the player in the log lines.
    IslandBot(Engine& engine, const BotRules& rules, std::string who, EventSink onEvent = {});
    ~IslandBot();
    IslandBot(const IslandBot&) = delete;
    IslandBot& operator=(const IslandBot&) = delete;

    // One frame in the room; `timeUp` once the play time is over (the bot then leaves).
    void Tick(bool timeUp);
    // Lets go of the stick (the owner calls it when a box comes up or the room ends).
    void ReleaseStick();

    const BotCounts& Counts() const { return counts; }
    // The last decision, for the log.
    const BotDecision& LastDecision() const { return last; }
    // The view as the bot last read it (empty before the first look).
    const BotView& LastView() const { return view; }
    // Whether the room is on show with the local role in it.
    bool InRoom();

private:
    // One press or pause of a multi-step action (opening the bag, picking, crafting, buying).
    // BuyRow presses 购买 on the market row whose title names the prop Path, once it shows.
    struct Step {
        enum class EKind { Press, Wait, WaitShown, BuyRow } Kind = EKind::Wait;
        std::string Path;    // Press, WaitShown; BuyRow: the prop's name
        double Seconds = 0;  // Wait; WaitShown and BuyRow: the longest wait
        // Press: a hidden or disabled button skips the step instead of ending the plan.
        bool Optional = false;
    };

    GameScene* Scene();
    bool ReadView();
    void Notice();
    void Carry(const BotDecision& decision);
    void StartPlan(std::vector<Step> steps);
    void RunPlan();
    void Steer(glm::vec2 direction);
    bool Press(const std::string& path);
    bool Shown(const std::string& path);
    void PlanOpenBag(std::vector<Step>& plan);
    void Avoid(int resource, double seconds, const std::string& why);
    bool BuyRow(const std::string& name);
    std::string NameOf(int entity) const;

    Engine& engine;
    const BotRules& rules;
    std::string who;
    EventSink onEvent;
    Handle<GameScene> scene;
    BotView view;
    BotDecision last;
    BotCounts counts;
    double nextThink = 0;
    double busyUntil = 0;  // an operation or attack under way
    std::vector<Step> plan;
    std::size_t planAt = 0;
    double stepSince = 0;
    bool stickHeld = false;
    glm::vec2 stick{0.0f};
    std::map<int, int> lastBag;
    bool bagSeen = false;
    int craftPending = 0;  // the prop of the craft under way
    int buyPending = 0;    // the prop being bought
    int buyPrice = 0;
    double shopAgainAt = 0;  // the market is looked at again from then on
    int consumePending = 0;  // the food or drink pressed
    EBotAction consumeKind = EBotAction::Eat;
    // Walking: the target, the best distance so far and when it last improved.
    int walkTarget = -1;
    float walkBest = 0;
    double walkSince = 0;
    // Operating: the resource pressed and how many presses brought nothing.
    int operateTarget = -1;
    int fruitless = 0;
    // The same hold asked for again and again without the hand changing.
    int holdProp = -1;
    int holdTries = 0;
    std::map<int, double> avoidUntil;
    double leaveAskedAt = -1;
};

}  // namespace sw
