#include "app/BotPlayer.h"

#include "app/Autoplay.h"
#include "config/Global.h"
#include "net/Client.h"
#include "platform/ui/UiTree.h"

#include <algorithm>
#include <vector>

namespace sw {

namespace {

// Seconds a bot looks at a scene or a box before acting: enough for the scene to settle.
constexpr double LookTime = 0.5;

// The client's connection boxes (net/Client.cpp): the connection was lost, or the connection to
// the address discovery gave failed. Their button restarts the client.
bool IsConnectionBox(const std::string& shown) {
    return shown.find("与服务器断开连接") != std::string::npos || shown.find("网络链接失败") != std::string::npos;
}

}  // namespace

BotPlayer::BotPlayer(Engine& engineRef, std::string playerName, double seconds, bool restart, int firstRoom)
    : engine(engineRef), name(std::move(playerName)), playTime(seconds), restartAfterDeath(restart), firstRoom(firstRoom) {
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
        if (scene == "Register" && reconnecting && registered) {
            // The client had a cookie, yet the login after the restart found no account.
            Stop("the login after a reconnect found no account");
            return;
        }
        if (scene == "Lobby" && reconnecting) {
            registered = true;
            Returned();
            return;
        }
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
    if (const Client* hub = Client::Instance(); hub && hub->PlayerData()) gold = hub->PlayerData()->Gold();
    const std::string shown = Autoplay::ShownBox(engine);
    if (shown != lastBox) {
        lastBox = shown;
        boxSince = now;
        if (IsConnectionBox(shown) && !reconnecting) goldBeforeBox = gold;
        if (shown.find("你已死亡") != std::string::npos) {
            ++died;
            diedThisVisit = true;
            if (firstDeathAt < 0 && entered) firstDeathAt = now - enteredAt;
        }
    }
    if (!shown.empty()) {
        if (island) island->ReleaseStick();
        if (IsConnectionBox(shown)) {
            // What a player does: press the box's button; the client restarts and asks
            // discovery again. A connection that fails again shows the box again.
            if (now - boxSince >= LookTime && UiTree::ClickText(engine.GetWorld(), "确定").Ok) {
                ++reconnects;
                reconnecting = true;
                acted = false;
            }
            return;
        }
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
    } else if (scene == "Lobby" && acted && !entered && now - pressedAt >= RefusalWait) {
        ++refusals;  // still here: the room was full; the next press takes the next room
        acted = false;
    } else if (scene == "Lobby" && !acted && inScene >= LookTime) {
        std::vector<std::string> rooms;
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "button" || !element.Interactable) continue;
            if (element.Path.find("/RoomList/Content/") == std::string::npos) continue;
            rooms.push_back(element.Path);
        }
        if (rooms.empty()) return;
        const std::size_t pick = static_cast<std::size_t>(firstRoom + refusals) % rooms.size();
        if (UiTree::ClickPath(world, rooms[pick]).Ok) {
            acted = true;
            pressedAt = now;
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

// Back in the lobby after a reconnect: the login gave the record as stored, which holds every
// change the server acknowledged (the gold of each purchase was durable before its reply), so it
// shows no more gold than was shown before the box (less only by a purchase whose reply the lost
// connection took; more would be an acknowledged purchase undone). The bot then goes on as before the box: one that had not entered presses a
// room, one whose play time lasts goes back in (its own room when this shard has it), one that
// played it out, or died in a run without restarts, is done.
void BotPlayer::Returned() {
    reconnecting = false;
    // The login's record, read now: the lobby shows once the login reply has set it.
    if (const Client* hub = Client::Instance(); hub && hub->PlayerData()) gold = hub->PlayerData()->Gold();
    if (goldBeforeBox >= 0 && gold > goldBeforeBox) {
        Stop("the login after a reconnect shows gold " + std::to_string(gold) + ", more than the " +
             std::to_string(goldBeforeBox) + " shown before the connection box");
        return;
    }
    goldBeforeBox = -1;
    const double now = engine.GetTime().TimeSinceStart();
    if (entered && (now - enteredAt >= playTime || (diedThisVisit && !restartAfterDeath))) done = true;
    restartTries = 0;
}

// Back in the lobby after a death or a reconnect, while the play time lasts: the room's button
// enters again (alive) or opens the restart panel, whose 重新开始 enters again (dead). A refused
// entry (no gems left, the room full) is tried a few times, then the bot is done.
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
