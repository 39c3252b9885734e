#include "app/IslandBot.h"

#include <glm/geometric.hpp>

#include "config/EnumName.h"
#include "hud/HudPaths.h"
#include "hud/UIBagPanel.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Gamepad.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "world/AIEntity.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

namespace sw {

namespace {

// The controls the bot presses (paths below the island scene, as the HUD's layouts build them).
const std::string OperateBtn{HudPaths::OperateBtn};
const std::string AttackBtn{HudPaths::AttackBtn};
const std::string BagBtn{HudPaths::BagBtn};
const std::string ExitBtn{HudPaths::ExitBtn};
const std::string MallBtn{HudPaths::MallBtn};
const std::string SystemTab{HudPaths::MallSystemTab};
const std::string MallRows{HudPaths::MallRows};
const std::string MallClose{HudPaths::MallClose};
const std::string BagTab{HudPaths::BagTab};
const std::string MakeTab{HudPaths::MakeTab};
const std::string MoveDownBtn{HudPaths::MoveDownBtn};
const std::string EmptyHand{HudPaths::EmptyHand};
const std::string MakeBtn{HudPaths::MakeBtn};

// Drops the height, so (3, 10, 4) becomes (3, 4) and distances between view positions are
// horizontal.
glm::vec2 Ground(glm::vec3 p) {
    return {p.x, p.z};
}

// Seconds the bag panel takes to rise, and a pause after a tap so each step shows.
constexpr double BagRise = 1.1;
constexpr double TapPause = 0.2;
// A walk that comes no nearer in this many seconds is given up for a while.
constexpr double StuckTime = 4.0;
constexpr float StuckProgress = 0.3f;
// Presses of operate on one resource that bring nothing before it is given up.
constexpr int FruitlessPresses = 3;

}  // namespace

// The sink may be empty; each use of onEvent checks it first.
IslandBot::IslandBot(Engine& engineRef, const BotRules& rulesRef, std::string name, EventSink sink)
    : engine(engineRef), rules(rulesRef), who(std::move(name)), onEvent(std::move(sink)) {}

IslandBot::~IslandBot() = default;

// Keeps the scene in a handle and searches the world again only when that handle has gone empty. A
// scene that exists but is not live counts as none, so callers need a single null check.
GameScene* IslandBot::Scene() {
    GameScene* live = scene.Get();
    if (!live) {
        live = engine.GetWorld().FindObjectOfType<GameScene>();
        scene = live ? Handle<GameScene>(*live) : Handle<GameScene>();
    }
    return live && live->IsLive() ? live : nullptr;
}

bool IslandBot::InRoom() {
    GameScene* live = Scene();
    return live && live->LocalRole();
}

// The stickHeld guard means the pad is written only after Steer has moved it, so calling this at
// the start of other actions costs nothing.
void IslandBot::ReleaseStick() {
    if (!stickHeld) return;
    Gamepad& pad = Gamepad::Of(engine);
    pad.SetAxis("leftx", 0.0f);
    pad.SetAxis("lefty", 0.0f);
    stickHeld = false;
    stick = {0.0f, 0.0f};
}

// A direction shorter than 0.001 counts as standing still and lets go of the stick. Anything
// longer goes to the axes as it is, without normalising.
void IslandBot::Steer(glm::vec2 direction) {
    if (glm::length(direction) < 1e-3f) {
        ReleaseStick();
        return;
    }
    // Stick up is the world's +z, stick right its +x (the camera looks north).
    Gamepad& pad = Gamepad::Of(engine);
    pad.SetAxis("leftx", direction.x);
    pad.SetAxis("lefty", direction.y);
    stickHeld = true;
    stick = direction;
}

// False when the object is absent, has no Button, or the button refuses the press. Callers take
// false as "not now": single presses are tried again at a later look, and a plan stops unless the
// step is optional.
bool IslandBot::Press(const std::string& path) {
    GameObject* object = engine.GetWorld().Find(path);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    return button && button->Press();
}

bool IslandBot::Shown(const std::string& path) {
    return engine.GetWorld().Find(path) != nullptr;
}

// Fails before touching view when the local role or the player data is absent, so a caller must
// not decide on the view after a false result. On success the lists are rebuilt from nothing, so
// no entry of an earlier look survives.
bool IslandBot::ReadView() {
    GameScene* live = Scene();
    const Role* role = live ? live->LocalRole() : nullptr;
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (!role || !player) return false;
    const double now = engine.GetTime().TimeSinceStart();
    view.Position = Ground(role->GetTransform().Position());
    view.Health = player->HealthPrecent();
    view.Hunger = player->HungerPrecent();
    view.Thirst = player->ThirstPrecent();
    view.HungerValue = player->Hunger();
    view.ThirstValue = player->Thirst();
    view.HandProp = role->curHandProp.Prop;
    view.CurRes = role->CurRes().ResID;
    view.Zombie = role->Form() == pbcomm::FormZombie;
    view.Gold = player->Gold();
    view.CanShop = now >= shopAgainAt;
    // Feeds the previous decision back in, so the brain knows which creature it was already
    // running from; 0 when it was not fleeing.
    view.FleeingFrom = last.Action == EBotAction::Flee ? last.Target : 0;
    view.Bag.clear();
    for (const auto& [type, item] : player->BagDict()) view.Bag[type] = item.count();
    view.Resources.clear();
    // A resource whose handle has gone empty is left out, but an inactive one stays in the list
    // with its flag false.
    for (const auto& [id, handle] : live->NatureMng().Resources())
        if (const BaseRes* res = handle.Get())
            view.Resources.push_back({id, EnumName(res->ResType), Ground(res->GetTransform().Position()),
                                      res->GetGameObject().ActiveSelf()});
    view.Creatures.clear();
    view.Others.clear();
    for (const auto& [id, handle] : live->EntityMng().Entities()) {
        const BaseEntity* entity = handle.Get();
        // The entity table also holds the bot's own role, which must not show up among the other
        // players.
        if (!entity || entity == role) continue;
        const auto* creature = dynamic_cast<const AIEntity*>(entity);
        // Whatever is not an AIEntity is listed as another player, and only while alive. Creatures
        // are listed dead or alive with a flag, so the brain can tell the two apart.
        if (!creature) {
            if (!entity->IsDead) view.Others.push_back({id, Ground(entity->GetTransform().Position())});
            continue;
        }
        view.Creatures.push_back({id, creature->Cfg().name(), Ground(creature->GetTransform().Position()),
                                  creature->IsDead, creature->Cfg().power() > 0});
    }
    // Expired entries go first, so a resource is available again at the very look in which its
    // time runs out.
    std::erase_if(avoidUntil, [now](const auto& entry) { return entry.second <= now; });
    view.Avoid.clear();
    for (const auto& [id, until] : avoidUntil) view.Avoid.insert(id);
    return true;
}

// Gives `resource` up for `seconds`, saying why in the log.
void IslandBot::Avoid(int resource, double seconds, const std::string& why) {
    avoidUntil[resource] = engine.GetTime().TimeSinceStart() + seconds;
    Log::Info("bot " + who + ": " + why);
}

// What changed in the bag since the last look: gains are gathered or crafted props, the loss
// of the food pressed is a meal.
void IslandBot::Notice() {
    if (!bagSeen) {
        lastBag = view.Bag;
        bagSeen = true;
        return;
    }
    auto countIn = [](const std::map<int, int>& bag, int prop) {
        auto it = bag.find(prop);
        return it == bag.end() ? 0 : it->second;
    };
    std::string gained;
    int gainedCount = 0;
    // Drinking a filled container (P * 100 + 1) gives the empty one (P) back: not a gathering.
    const bool drinkGone = consumePending > 100 && countIn(view.Bag, consumePending) < countIn(lastBag, consumePending);
    const int returnedContainer = drinkGone ? consumePending / 100 : 0;
    for (const auto& [prop, count] : view.Bag) {
        const int before = countIn(lastBag, prop);
        if (count <= before || prop == returnedContainer) continue;
        if (prop == buyPending) {
            buyPending = 0;
            ++counts.Bought;
            if (onEvent)
                onEvent(EBotEvent::Bought,
                        "bought " + rules.PropName(prop) + " for " + std::to_string(buyPrice));
            continue;
        }
        if (prop == craftPending) {
            craftPending = 0;
            ++counts.Crafted;
            counts.CraftedProps.push_back(prop);
            if (onEvent) onEvent(EBotEvent::Crafted, "crafted " + rules.PropName(prop));
            continue;
        }
        gained += (gained.empty() ? "" : ", ") + std::to_string(count - before) + " " + rules.PropName(prop);
        gainedCount += count - before;
    }
    if (gainedCount > 0) {
        ++counts.Gathered;
        fruitless = 0;
        if (onEvent) onEvent(EBotEvent::Gathered, "gathered " + gained);
    }
    if (consumePending && countIn(view.Bag, consumePending) < countIn(lastBag, consumePending)) {
        const bool drank = consumeKind == EBotAction::Drink;
        ++(drank ? counts.Drank : counts.Ate);
        if (onEvent)
            onEvent(drank ? EBotEvent::Drank : EBotEvent::Ate,
                    (drank ? "drank " : "ate ") + rules.PropName(consumePending));
        consumePending = 0;
    }
    lastBag = view.Bag;
}

// Adds the opening steps only when the panel is not already up, which saves the wait for it to
// rise. It appends to the list, so call it before adding steps that need the bag.
void IslandBot::PlanOpenBag(std::vector<Step>& steps) {
    const UIBagPanel* panel = UIBagPanel::Find(engine.GetWorld());
    if (panel && panel->GetGameObject().ActiveInHierarchy() && panel->IsUp()) return;
    steps.push_back({Step::EKind::Press, BagBtn});
    steps.push_back({Step::EKind::Wait, {}, BagRise});
}

// How an entity of the view is named in the event lines: a creature by its kind, a player as such.
std::string IslandBot::NameOf(int entity) const {
    for (const auto& creature : view.Creatures)
        if (creature.Id == entity) return creature.Name + " " + std::to_string(entity);
    return "player " + std::to_string(entity);
}

// Presses 购买 on the shown market row that sells `name` ("name × count | 价格 p | 卖家 s"), taking
// the price from the title; false while no such row shows.
bool IslandBot::BuyRow(const std::string& name) {
    GameObject* rows = engine.GetWorld().Find(MallRows);
    if (!rows) return false;
    // The " ×" is part of the prefix, so a prop whose name merely begins with this one does not
    // match.
    const std::string prefix = name + " ×";
    for (GameObject* row : rows->GetChildren()) {
        if (!row->ActiveInHierarchy()) continue;
        GameObject* title = row->Find("Title");
        const Text* text = title ? title->GetComponent<Text>() : nullptr;
        if (!text || text->Value.rfind(prefix, 0) != 0) continue;
        GameObject* buy = row->Find("BuyBtn");
        Button* button = buy ? buy->GetComponent<Button>() : nullptr;
        // A row whose button is missing or refuses is passed over, and the next row selling the
        // same prop is tried.
        if (!button || !button->Press()) continue;
        // Reads the number that follows the label, stopping at the first non-digit: "价格 12 | ..."
        // gives 12, and a title without the label gives 0. The price is kept for the event Notice
        // sends once the prop arrives.
        const auto at = text->Value.find("价格 ");
        buyPrice =
            at == std::string::npos ? 0 : std::atoi(text->Value.c_str() + at + std::string("价格 ").size());
        return true;
    }
    return false;
}

// Runs `steps`, then lowers the bag panel again (as a person does to see the island).
void IslandBot::StartPlan(std::vector<Step> steps) {
    // Optional, so a plan that ends without the bag button on show still finishes normally.
    // Nothing runs here; the first step is taken at the next Tick.
    steps.push_back({Step::EKind::Press, MoveDownBtn, 0, true});
    steps.push_back({Step::EKind::Wait, {}, 0.6});
    plan = std::move(steps);
    planAt = 0;
    stepSince = engine.GetTime().TimeSinceStart();
}

// Takes as many steps as it can in one call and returns at the first that must wait, so presses
// with no wait between them happen in the same frame. Each step's clock starts when the one before
// it ended.
void IslandBot::RunPlan() {
    const double now = engine.GetTime().TimeSinceStart();
    while (planAt < plan.size()) {
        const Step& step = plan[planAt];
        if (step.Kind == Step::EKind::Press) {
            if (!Press(step.Path) && !step.Optional) {
                // A control that is not there ends the plan; the brain looks again.
                Log::Info("bot " + who + ": " + step.Path + " could not be pressed; " + last.Why + " waits");
                // step refers into plan, so the plan may be cleared only after the log line has
                // read its path.
                plan.clear();
                planAt = 0;
                return;
            }
            ++planAt;
            stepSince = now;
            continue;
        }
        const bool over = now - stepSince >= step.Seconds;
        if (step.Kind == Step::EKind::BuyRow) {
            // Tried again on each call until a row accepts the press or the step's seconds run
            // out. Running out does not abort the plan, so the steps that close the market still
            // run.
            if (!BuyRow(step.Path)) {
                if (!over) return;
                Log::Info("bot " + who + ": the market offers no " + step.Path);
            }
            // Counts the 60 seconds afresh from this attempt, bought or not, replacing the time
            // Carry set when the plan was made.
            shopAgainAt = now + 60.0;
            ++planAt;
            stepSince = now;
            continue;
        }
        if (step.Kind == Step::EKind::Wait && !over) return;
        // Unlike a plain Wait this ends as soon as the control is found; if it never appears, the
        // plan goes on after the time limit.
        if (step.Kind == Step::EKind::WaitShown && !over && !Shown(step.Path)) return;
        ++planAt;
        stepSince = now;
    }
    // An empty plan is what lets Tick think again.
    plan.clear();
    planAt = 0;
}

void IslandBot::Carry(const BotDecision& decision) {
    const double now = engine.GetTime().TimeSinceStart();
    if (decision.Action != EBotAction::Walk) walkTarget = -1;
    if (decision.Action != EBotAction::Hold) holdProp = -1;
    switch (decision.Action) {
        case EBotAction::Idle:
            ReleaseStick();
            break;
        case EBotAction::Walk: {
            Steer(decision.Direction);
            if (decision.Target <= 0 || decision.TargetIsCreature) break;
            // A walk that comes no nearer (a cliff, the sea) gives the resource up for a while.
            float distance = 0;
            for (const auto& res : view.Resources)
                if (res.Id == decision.Target) distance = glm::distance(view.Position, res.Position);
            if (walkTarget != decision.Target || distance < walkBest - StuckProgress) {
                walkTarget = decision.Target;
                walkBest = distance;
                walkSince = now;
            } else if (now - walkSince > StuckTime) {
                ReleaseStick();
                Avoid(decision.Target, 30,
                      decision.Why + ": no nearer in " + std::to_string(int(StuckTime)) + " s, given up");
                walkTarget = -1;
            }
            break;
        }
        case EBotAction::Flee:
            Steer(decision.Direction);
            if (onEvent && (last.Action != EBotAction::Flee || last.Target != decision.Target)) {
                onEvent(EBotEvent::Fled, "fled from " + NameOf(decision.Target));
            }
            break;
        case EBotAction::Hold: {
            ReleaseStick();
            if (holdProp == decision.Prop && ++holdTries > 3) {
                // The hand never changed: whatever it was for waits.
                const std::string why = decision.Why + ": the hand does not change, given up for now";
                if (decision.Target > 0 && !decision.TargetIsCreature)
                    Avoid(decision.Target, 30, why);
                else
                    Log::Info("bot " + who + ": " + why);
                busyUntil = now + 2.0;
                holdProp = -1;
                break;
            }
            if (holdProp != decision.Prop) {
                holdProp = decision.Prop;
                holdTries = 1;
            }
            std::vector<Step> steps;
            PlanOpenBag(steps);
            steps.push_back({Step::EKind::Press, BagTab, 0, true});
            steps.push_back({Step::EKind::Press, decision.Prop ? HudPaths::BagCell(decision.Prop) : EmptyHand});
            steps.push_back({Step::EKind::Wait, {}, TapPause});
            StartPlan(std::move(steps));
            break;
        }
        case EBotAction::Operate: {
            ReleaseStick();
            if (!Press(OperateBtn)) break;  // cooling down: the next look tries again
            if (operateTarget == decision.Target) {
                if (++fruitless > FruitlessPresses) {
                    Avoid(decision.Target, 60, decision.Why + ": nothing came of it, given up");
                    fruitless = 0;
                }
            } else {
                operateTarget = decision.Target;
                fruitless = 1;
            }
            double duration = 2.0;
            for (const auto& res : view.Resources)
                if (res.Id == decision.Target)
                    if (auto kind = rules.Resources.find(res.Type); kind != rules.Resources.end())
                        duration = kind->second.Duration;
            busyUntil = now + duration + 0.8;
            break;
        }
        case EBotAction::Eat:
        case EBotAction::Drink:
            ReleaseStick();
            if (!Press(OperateBtn)) break;
            consumePending = decision.Prop;
            consumeKind = decision.Action;
            busyUntil = now + 1.6;
            break;
        case EBotAction::Attack: {
            ReleaseStick();
            if (!Press(AttackBtn)) break;
            ++counts.Attacks;
            if (onEvent) onEvent(EBotEvent::Attacked, "attacked " + NameOf(decision.Target));
            busyUntil = now + 1.0;
            break;
        }
        case EBotAction::Craft: {
            ReleaseStick();
            craftPending = decision.Prop;
            std::vector<Step> steps;
            PlanOpenBag(steps);
            steps.push_back({Step::EKind::Press, MakeTab});
            steps.push_back({Step::EKind::Wait, {}, TapPause});
            steps.push_back({Step::EKind::Press, HudPaths::Formula(decision.Prop)});
            steps.push_back({Step::EKind::Wait, {}, TapPause});
            steps.push_back({Step::EKind::Press, MakeBtn});
            steps.push_back({Step::EKind::WaitShown, MakeBtn, 6.0});
            steps.push_back({Step::EKind::Press, BagTab, 0, true});
            StartPlan(std::move(steps));
            break;
        }
        case EBotAction::Shop: {
            ReleaseStick();
            buyPending = decision.Prop;
            shopAgainAt = now + 60.0;
            std::vector<Step> steps;
            steps.push_back({Step::EKind::Press, MallBtn});
            steps.push_back({Step::EKind::Wait, {}, 0.5});
            steps.push_back({Step::EKind::Press, SystemTab});
            steps.push_back({Step::EKind::BuyRow, rules.PropName(decision.Prop), 4.0});
            steps.push_back({Step::EKind::Wait, {}, 1.0});
            steps.push_back({Step::EKind::Press, MallClose, 0, true});
            StartPlan(std::move(steps));
            break;
        }
        case EBotAction::Leave:
            ReleaseStick();
            // The exit box is answered by the owner; ask again if the room is still on after a while.
            if (leaveAskedAt >= 0 && now - leaveAskedAt < 5.0) break;
            if (Press(ExitBtn)) {
                leaveAskedAt = now;
                if (onEvent) onEvent(EBotEvent::Left, "pressed 离开");
            }
            break;
    }
}

void IslandBot::Tick(bool timeUp) {
    const double now = engine.GetTime().TimeSinceStart();
    // A plan advances on each Tick, not just at think intervals, and runs to its end before a new
    // decision is made, even when time is up.
    if (!plan.empty()) {
        RunPlan();
        return;
    }
    if (now < nextThink) return;
    nextThink = now + ThinkInterval;
    // Out of the room there is nothing to steer by, so the stick must not stay pushed over.
    if (!ReadView()) {
        ReleaseStick();
        return;
    }
    // Comes before the busy check, so a prop that arrives while the bot waits out an action is
    // still noticed.
    Notice();
    view.TimeUp = timeUp;
    // When time is up the bot stops waiting for its last action and decides at once.
    if (now < busyUntil && !timeUp) return;
    BotDecision decision = BotBrain::Decide(rules, view);
    if (decision.Action != last.Action || decision.Target != last.Target || decision.Prop != last.Prop)
        Log::Info("bot " + who + ": " + decision.Why);
    Carry(decision);
    // Must follow Carry, which compares the new decision with the previous one.
    last = std::move(decision);
}

}  // namespace sw
