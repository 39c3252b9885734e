#include "app/BotPlayer.h"

#include "app/Autoplay.h"
#include "config/Global.h"
#include "net/Client.h"
#include "platform/ui/UiTree.h"

#include <vector>

namespace sw {

namespace {

// Seconds a bot looks at a scene or a box before acting: enough for the scene to settle.
constexpr double LookTime = 0.5;

}  // namespace

BotPlayer::BotPlayer(Engine& engineRef, std::string playerName, double seconds, int firstRoom)
    : engine(engineRef), name(std::move(playerName)), playTime(seconds), firstRoom(firstRoom) {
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
            island.reset();
        }
        if (scene == "Lobby") {
            registered = true;
            if (++lobbyVisits >= 2 && entered) {
                done = true;
                return;
            }
        }
    }

    // A box is read: the death notice and the leave confirmation are answered with OK after a
    // moment; any other box is a failure nothing the bot does leads on from.
    const std::string shown = Autoplay::ShownBox(engine);
    if (shown != lastBox) {
        lastBox = shown;
        boxSince = now;
        if (shown.find("你已死亡") != std::string::npos) ++died;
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
        if (!entered) {
            if (island->InRoom()) {
                entered = true;
                enteredAt = now;
            }
            return;
        }
        // Plays until the play time is over; then the HUD's 离开 asks for a confirmation
        // (answered above).
        island->Tick(now - enteredAt >= playTime);
        counts = island->Counts();
    }
}

}  // namespace sw
