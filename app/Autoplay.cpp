#include "app/Autoplay.h"

#include "app/driver/IslandWorldView.h"
#include "platform/core/Log.h"
#include "platform/ui/UiTree.h"
#include "ui/MsgBoxManager.h"
#include "ui/UIMsgBox.h"

#include <ostream>
#include <sstream>
#include <random>

namespace sw {

namespace {

// Seconds the player looks at a scene before acting, so each step is visible in the log.
constexpr double LookTime = 1.0;
constexpr double IslandStay = 3.0;

std::string MakeName() {
    std::random_device seed;
    return "岛民" + std::to_string(1000 + seed() % 9000);
}

}  // namespace

bool Autoplay::IsResolvableBox(const std::string& shown) {
    return shown.find("你已死亡") != std::string::npos || shown.find("确认离开游戏") != std::string::npos;
}

Autoplay::Autoplay(Engine& engineRef, std::ostream& outRef, double limit)
    : engine(engineRef), out(outRef), timeLimit(limit), wallStart(std::chrono::steady_clock::now()) {
    system = engine.AddSystem(EFramePhase::EndOfFrame, "Autoplay", [this] { Tick(); });
}

Autoplay::~Autoplay() { engine.RemoveSystem(system); }

void Autoplay::Say(const std::string& line) {
    out << "[" << static_cast<long>(engine.GetTime().TimeSinceStart() * 10) / 10.0 << "s] " << line << std::endl;
    lastStep = line;
}

void Autoplay::Fail(int code, const std::string& why) {
    if (finished || !summary.empty()) return;
    failure = code;
    summary = "autoplay failed in scene " + (scene.empty() ? std::string("(none)") : scene) + ": " + why;
    out << summary << std::endl;
    Log::Error(summary);
    engine.Quit();
}

void Autoplay::Tick() {
    if (finished || !summary.empty()) return;
    const double now = engine.GetTime().TimeSinceStart();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (now >= timeLimit || wall >= timeLimit) {
        std::ostringstream why;
        why << "the time limit of " << timeLimit << " s passed (last step: "
            << (lastStep.empty() ? std::string("none") : lastStep) << ")";
        Fail(ExitStalled, why.str());
        return;
    }
    std::string active = engine.GetScenes().GetActiveScene().Name;
    if (active != scene) {
        scene = active;
        sceneSince = now;
        acted = false;
        OnSceneEntered(scene);
    }

    // A message box is read out, and confirmed after a moment (its OK is what a player would press).
    auto* boxes = engine.GetWorld().FindObjectOfType<MsgBoxManager>(true);
    UIMsgBox* box = boxes ? boxes->CurrentMsgBox() : nullptr;
    std::string shown;
    if (box) {
        for (const auto& element : UiTree::Elements(engine.GetWorld()))
            if (element.Kind == "text" && element.Path.rfind("DontDestroyOnLoad/", 0) == 0 && !element.Label.empty())
                shown += (shown.empty() ? "" : " / ") + element.Label;
    }
    if (shown != lastBox) {
        lastBox = shown;
        boxSince = now;
        if (!shown.empty()) Say("message box: " + shown);
    }
    if (!shown.empty()) {
        // A failure box (connection, version, server) has only the restart or the download page
        // behind it: the tour cannot go on, so the run ends instead of waiting on it.
        if (!IsResolvableBox(shown)) {
            Fail(ExitFailureBox, "message box: " + shown);
            return;
        }
        if (now - boxSince > 2 * LookTime && UiTree::ClickText(engine.GetWorld(), "确定").Ok) Say("pressed 确定");
        return;
    }
    if (!acted && now - sceneSince >= LookTime) Act(scene, now - sceneSince);
}

void Autoplay::OnSceneEntered(const std::string& name) {
    Say("scene: " + name);
    if (name == "Lobby") ++lobbyVisits;
    if (name == "Lobby" && lobbyVisits >= 2) {
        Say("back in the lobby: the tour is done");
        finished = true;
        engine.Quit();
    }
}

void Autoplay::Act(const std::string& name, double inScene) {
    World& world = engine.GetWorld();
    if (name == "Register") {
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "input" || !element.Interactable) continue;
            std::string playerName = MakeName();
            UiTree::SetInput(world, element.Path, playerName);
            Say("typed the name " + playerName);
            if (UiTree::ClickText(world, "注册").Ok) Say("pressed 注册");
            acted = true;
            return;
        }
    } else if (name == "Lobby") {
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "button" || !element.Interactable) continue;
            if (element.Path.find("/RoomList/Content/") == std::string::npos) continue;
            Say("entering room: " + element.Label);
            UiTree::ClickPath(world, element.Path);
            acted = true;
            return;
        }
    } else if (name == "Island" && inScene >= IslandStay) {
        // What the room shows through the driver's view, before leaving it.
        IslandWorldView view(world);
        if (const WorldQuery* room = view.Current()) {
            std::size_t shown = 0;
            for (const WorldResource& res : room->Resources()) shown += res.Shown ? 1 : 0;
            auto local = room->LocalRole();
            Say("island: " + std::to_string(room->Resources().size()) + " resources (" + std::to_string(shown) +
                " shown), " + std::to_string(room->Entities().size()) + " entities, local role " +
                (local ? std::to_string(*local) : std::string("none")));
        }
        if (UiTree::ClickPath(world, "Island/Canvas/GameMainUI/ExitBtn").Ok && UiTree::ClickText(world, "确定").Ok)
            Say("pressed 离开, then 确定");
        acted = true;
    }
}

}  // namespace sw
