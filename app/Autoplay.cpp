#include "app/Autoplay.h"

#include <ostream>
#include <random>
#include <sstream>

#include "config/Global.h"
#include "platform/core/Log.h"
#include "platform/ui/UiTree.h"
#include "screens/MsgBoxManager.h"
#include "screens/UIMsgBox.h"

namespace sw {

namespace {

// Seconds the player looks at a scene before acting, so each step is visible in the log.
constexpr double LookTime = 1.0;

// The suffix has four digits, 1000 to 9999: a seed of 12345 leaves 3345 after the modulo and gives
// 4345.
std::string MakeName() {
    std::random_device seed;
    return "岛民" + std::to_string(1000 + seed() % 9000);
}

}  // namespace

std::string Autoplay::ShownBox(Engine& engine) {
    MsgBoxManager* boxes = MsgBoxManager::Instance();
    std::string shown;
    if (!boxes || !boxes->CurrentMsgBox()) return shown;
    // rfind with position 0 is a starts-with test, so texts belonging to the scene itself are left
    // out.
    for (const auto& element : UiTree::Elements(engine.GetWorld()))
        if (element.Kind == "text" && element.Path.rfind("DontDestroyOnLoad/", 0) == 0 &&
            !element.Label.empty())
            shown += (shown.empty() ? "" : " / ") + element.Label;
    return shown;
}

// Searches for a part of the text, since shown may join several labels. The two phrases mean "you
// have died" and "confirm leaving the game".
bool Autoplay::IsResolvableBox(const std::string& shown) {
    return shown.find("你已死亡") != std::string::npos || shown.find("确认离开游戏") != std::string::npos;
}

Autoplay::Autoplay(Engine& engineRef, std::ostream& outRef, double limit, double play)
    : engine(engineRef),
      out(outRef),
      timeLimit(limit),
      playTime(play),
      wallStart(std::chrono::steady_clock::now()) {
    // The callback holds this, so the object must stay where it is, and the destructor must remove
    // the system while the engine still exists.
    system = engine.AddSystem(EFramePhase::EndOfFrame, "Autoplay", [this] { Tick(); });
}

Autoplay::~Autoplay() {
    engine.RemoveSystem(system);
}

// Cuts the time to tenths (12.37 prints as 12.3) and flushes each line. The line is also kept, so
// that a time-limit failure can name the last step.
void Autoplay::Say(const std::string& line) {
    out << "[" << static_cast<long>(engine.GetTime().TimeSinceStart() * 10) / 10.0 << "s] " << line
        << std::endl;
    lastStep = line;
}

void Autoplay::Fail(int code, const std::string& why) {
    // A filled summary doubles as the failed flag, so the first failure keeps its code and text,
    // and a finished tour cannot turn into a failure.
    if (finished || !summary.empty()) return;
    failure = code;
    summary = "autoplay failed in scene " + (scene.empty() ? std::string("(none)") : scene) + ": " + why;
    if (enteredAt >= 0) out << Summary() << std::endl;
    out << summary << std::endl;
    Log::Error(summary);
    engine.Quit();
}

void Autoplay::Tick() {
    if (finished || !summary.empty()) return;
    const double now = engine.GetTime().TimeSinceStart();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if ((now >= timeLimit && !wallClockOnly) || wall >= timeLimit) {
        std::ostringstream why;
        why << "the time limit of " << timeLimit
            << " s passed (last step: " << (lastStep.empty() ? std::string("none") : lastStep) << ")";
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
    const std::string shown = ShownBox(engine);
    if (shown != lastBox) {
        lastBox = shown;
        boxSince = now;
        if (!shown.empty()) Say("message box: " + shown);
        if (shown.find("你已死亡") != std::string::npos) ++died;
    }
    if (!shown.empty()) {
        if (island) island->ReleaseStick();
        // A failure box (connection, version, server) has only the restart or the download page
        // behind it: the tour cannot go on, so the run ends instead of waiting on it.
        if (!IsResolvableBox(shown)) {
            Fail(ExitFailureBox, "message box: " + shown);
            return;
        }
        if (now - boxSince > 2 * LookTime && UiTree::ClickText(engine.GetWorld(), "确定").Ok)
            Say("pressed 确定");
        return;
    }
    if (scene == "Island") {
        PlayIsland(now);
        return;
    }
    if (!acted && now - sceneSince >= LookTime) Act(scene);
}

void Autoplay::PlayIsland(double now) {
    if (!island) {
        if (rules.Props.empty()) rules = BotRules::FromTables(Global::Instance());
        island = std::make_unique<IslandBot>(engine, rules, playerName,
                                             [this](EBotEvent event, const std::string& line) {
                                                 // Keeps what follows the first space; in a line
                                                 // without one, npos + 1 wraps to 0 and the whole
                                                 // line is kept.
                                                 if (event == EBotEvent::Crafted)
                                                     made.push_back(line.substr(line.find(' ') + 1));
                                                 Say(line);
                                             });
    }
    if (enteredAt < 0) {
        if (!island->InRoom() || now - sceneSince < LookTime) return;
        enteredAt = now;
        island->Tick(false);  // the first look
        const BotView& view = island->LastView();
        std::size_t shown = 0;
        for (const auto& res : view.Resources) shown += res.Shown ? 1 : 0;
        Say("entered " + (roomName.empty() ? std::string("the room") : roomName) + ": " +
            std::to_string(view.Resources.size()) + " resources (" + std::to_string(shown) + " shown), " +
            std::to_string(view.Creatures.size()) + " creatures in sight");
        return;
    }
    // With 150 s of play and entry at 12 s, the argument turns true at 162 s and stays so. Time
    // spent behind a box counts as play time.
    island->Tick(now - enteredAt >= playTime);
    // Copied every frame because the bot is destroyed on leaving the island, before Summary prints
    // these.
    played = island->Counts();
    playedFor = now - enteredAt;
}

std::string Autoplay::Summary() const {
    std::ostringstream line;
    line << "autoplay summary: played " << static_cast<long>(playedFor) << " s in "
         << (roomName.empty() ? std::string("the room") : roomName) << "; gathered " << played.Gathered
         << " times, crafted " << played.Crafted;
    if (!made.empty()) {
        line << " (";
        for (std::size_t i = 0; i < made.size(); ++i) line << (i ? ", " : "") << made[i];
        line << ")";
    }
    line << ", bought " << played.Bought << ", ate " << played.Ate << ", drank " << played.Drank
         << ", attacked " << played.Attacks << " times, died " << died;
    return line.str();
}

void Autoplay::OnSceneEntered(const std::string& name) {
    Say("scene: " + name);
    if (name == "Lobby") ++lobbyVisits;
    if (island && name != "Island") {
        island->ReleaseStick();
        island.reset();
    }
    // The first lobby visit comes before the room and the second is the return from it.
    if (name == "Lobby" && lobbyVisits >= 2) {
        Say("back in the lobby: the tour is done");
        out << Summary() << std::endl;
        finished = true;
        engine.Quit();
    }
}

void Autoplay::Act(const std::string& name) {
    World& world = engine.GetWorld();
    if (name == "Register") {
        for (const auto& element : UiTree::Elements(world)) {
            // Takes the first enabled input field; the name is kept for the island bot created
            // later.
            if (element.Kind != "input" || !element.Interactable) continue;
            playerName = MakeName();
            UiTree::SetInput(world, element.Path, playerName);
            Say("typed the name " + playerName);
            if (UiTree::ClickText(world, "注册").Ok) Say("pressed 注册");
            acted = true;
            return;
        }
    } else if (name == "Lobby") {
        for (const auto& element : UiTree::Elements(world)) {
            if (element.Kind != "button" || !element.Interactable) continue;
            // Passes over the lobby's other buttons. While the list has no enabled entry, acted
            // stays false and the next frame looks again.
            if (element.Path.find("/RoomList/Content/") == std::string::npos) continue;
            Say("entering room: " + element.Label);
            roomName = element.Label;
            UiTree::ClickPath(world, element.Path);
            acted = true;
            return;
        }
    }
}

}  // namespace sw
