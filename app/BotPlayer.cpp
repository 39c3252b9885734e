#include "app/BotPlayer.h"

#include "app/Autoplay.h"
#include "config/Global.h"
#include "net/Client.h"
#include "platform/ui/UiTree.h"

#include <algorithm>

namespace sw {

namespace {

// Seconds a bot looks at a scene or a box before acting: enough for the scene to settle.
constexpr double LookTime = 0.5;

}  // namespace

BotPlayer::BotPlayer(Engine& engineRef, std::string playerName, double seconds, bool restart)
    : engine(engineRef), name(std::move(playerName)), playTime(seconds), restartAfterDeath(restart) {
    system = engine.AddSystem(EFramePhase::EndOfFrame, "BotPlayer", [this] { Tick(); });
}

BotPlayer::~BotPlayer() {
    engine.RemoveSystem(system);
}

void BotPlayer::Stop(const std::string& why) {
    if (done) return;
    error = why;
    done = true;
}

void BotPlayer::Tick() {
    if (done) return;
    const double now = engine.GetTime().TimeSinceStart();
    const std::string active = engine.GetScenes().GetActiveScene().Name;
    if (active != scene) {
        scene = active;
        sceneSince = now;
        acted = false;
        if (island) {
            island->ReleaseStick();
            earlier += island->Counts();
            counts = {};
            island.reset();
        }
        inRoomThisVisit = false;
        if (scene == "Lobby") {
            registered = true;
            const bool again = restartAfterDeath && diedThisVisit && entered && now - enteredAt < playTime;
            if (++lobbyVisits >= 2 && entered && !again) {
                done = true;
                return;
            }
            diedThisVisit = false;
        }
    }

    // A box is read: the death notice and the leave confirmation are answered with OK after a
    // moment; any other box is a failure nothing the bot does leads on from.
    const std::string shown = Autoplay::ShownBox(engine);
    if (shown != lastBox) {
        lastBox = shown;
        boxSince = now;
        if (shown.find("你已死亡") != std::string::npos) {
            ++died;
            diedThisVisit = true;
            if (firstDeathAt < 0 && entered) firstDeathAt = now - enteredAt;
        }
    }
    if (!shown.empty()) {
        if (island) island->ReleaseStick();
        if (!Autoplay::IsResolvableBox(shown)) {
            Stop("message box: " + shown);
            return;
        }
        if (now - boxSince >= LookTime) UiTree::ClickText(engine.GetWorld(), "确定");
        return;
    }
    Act(now);
}

void BotPlayer::Act(double now) {
    World& world = engine.GetWorld();
    const double inScene = now - sceneSince;
    if (scene == "Register" && !acted && inScene >= LookTime) {
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "input" || !element.Interactable) continue;
            UiTree::SetInput(world, element.Path, name);
            if (UiTree::ClickText(world, "注册").Ok) acted = true;
            return;
        }
    } else if (scene == "Lobby" && entered && inScene >= LookTime) {
        Restart(now);
    } else if (scene == "Lobby" && !acted && inScene >= LookTime) {
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "button" || !element.Interactable) continue;
            if (element.Path.find("/RoomList/Content/") == std::string::npos) continue;
            if (UiTree::ClickPath(world, element.Path).Ok) acted = true;
            return;
        }
    } else if (scene == "Island") {
        if (!island) {
            if (rules.Props.empty()) rules = BotRules::FromTables(Global::Instance());
            island = std::make_unique<IslandBot>(engine, rules, name);
        }
        if (!inRoomThisVisit) {
            if (island->InRoom()) {
                inRoomThisVisit = true;
                lastFrameAt = now;
                if (!entered) {
                    entered = true;
                    enteredAt = now;
                }
            }
            return;
        }
        // Plays until the play time is over; then the HUD's 离开 asks for a confirmation
        // (answered above).
        island->Tick(now - enteredAt >= playTime);
        counts = island->Counts();
        Record(now);
    }
}

// Back in the lobby after a death, while the play time lasts: the room's button opens the
// restart panel, whose 重新开始 enters again. A refused restart (no gems left) is tried a few
// times, then the bot is done.
void BotPlayer::Restart(double now) {
    World& world = engine.GetWorld();
    if (now - sceneSince < LookTime * (1 + 2 * restartTries)) return;
    if (restartTries >= 3) {
        done = true;
        return;
    }
    ++restartTries;
    if (UiTree::ClickText(world, "重新开始").Ok) return;
    for (const auto& element : UiTree::Elements(world)) {
        if (element.Kind != "button" || !element.Interactable) continue;
        if (element.Path.find("/RoomList/Content/") == std::string::npos) continue;
        UiTree::ClickPath(world, element.Path);
        return;
    }
}

// The figures of a survival report, from what the bot sees: time alive in the room, the first
// crafted tool, the tools that came into the bag.
void BotPlayer::Record(double now) {
    const double frame = now - lastFrameAt;
    lastFrameAt = now;
    const BotView& view = island->LastView();
    if (view.Health > 0 && !view.Zombie) aliveSeconds += frame;  // alive as a human
    const BotCounts all = Totals();
    if (firstToolAt < 0) {
        for (int prop : all.CraftedProps) {
            if (std::find(rules.WantedTools.begin(), rules.WantedTools.end(), prop) != rules.WantedTools.end()) {
                firstToolAt = now - enteredAt;
                break;
            }
        }
    }
    for (int tool : rules.WantedTools)
        if (rules.Holds(view.Bag, tool)) toolsHeld.insert(tool);
    restartTries = 0;
}

BotCounts BotPlayer::Totals() const {
    BotCounts all = earlier;
    all += counts;
    return all;
}

BotLife BotPlayer::Life() const {
    BotLife life;
    life.Name = name;
    life.AliveSeconds = aliveSeconds;
    life.Deaths = died;
    if (firstToolAt >= 0) life.FirstToolAt = firstToolAt;
    if (firstDeathAt >= 0) life.FirstDeathAt = firstDeathAt;
    const BotCounts all = Totals();
    life.Bought = all.Bought;
    for (int prop : all.CraftedProps)
        if (std::find(rules.WantedTools.begin(), rules.WantedTools.end(), prop) != rules.WantedTools.end())
            life.ToolsCrafted.push_back(rules.PropName(prop));
    for (int tool : rules.WantedTools)
        if (!toolsHeld.contains(tool)) life.ToolsMissing.push_back(rules.PropName(tool));
    if (!entered) life.ToolsMissing.emplace_back("(never in a room)");
    return life;
}

}  // namespace sw
