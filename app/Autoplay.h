// A built-in player for the headless client without a driver: it goes through the game's flow
// on its own (registers a name, logs in, enters a room, plays there for its play time, leaves
// through the exit box) and prints each step and each notable event of its play (gathered,
// crafted, ate, attacked...), then a summary, so a machine without a display still shows what
// the game does. It acts only through the UI, as a person would: it types into visible fields,
// presses visible, enabled buttons and steers with the stick (the island bot plays the room).
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/BotBrain.h"
#include "app/IslandBot.h"
#include "platform/core/Engine.h"

namespace sw {

class Autoplay {
public:
    // Exit codes of a run.
    static constexpr int ExitTourDone = 0;
    static constexpr int ExitStalled = 1;     // the time limit passed, or the frames ran out
    static constexpr int ExitFailureBox = 3;  // a box it cannot resolve (a failure) ended the run
    static constexpr double DefaultTimeLimit = 300.0;
    static constexpr double DefaultPlayTime = 150.0;

    // `timeLimit`: seconds the whole run may take, on the frame clock or the wall clock,
    // whichever passes first; then the run ends, saying where it was. `playTime`: seconds of
    // play in the room before leaving.
    Autoplay(Engine& engine, std::ostream& out, double timeLimit = DefaultTimeLimit,
             double playTime = DefaultPlayTime);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Frames that run back to back (--fast) carry the frame clock far ahead of the network:
    // the time limit is then measured on the wall clock alone.
    void SetLimitOnWallClockOnly(bool value) { wallClockOnly = value; }
    // The whole tour was made.
    bool Finished() const { return finished; }
    // Exit code for the run: ExitTourDone when the tour was made.
    int ExitCode() const { return finished ? ExitTourDone : failure; }
    // The one-line summary of a run that did not make the tour; empty otherwise.
    const std::string& FailureSummary() const { return summary; }

    // Boxes the tour answers with OK by its own rules (the death notice, the leave
    // confirmation); every other box is a failure.
    static bool IsResolvableBox(const std::string& shown);
    // The texts of the message box on show, joined with " / "; empty while none is shown.
    static std::string ShownBox(Engine& engine);

private:
    void Tick();
    void OnSceneEntered(const std::string& scene);
    void Act(const std::string& scene);
    void Say(const std::string& line);
    void PlayIsland(double now);
    std::string Summary() const;
    void Fail(int code, const std::string& why);

    Engine& engine;
    std::ostream& out;
    SystemId system;
    std::string scene;
    double sceneSince = 0;
    bool acted = false;
    int lobbyVisits = 0;
    std::string lastBox;
    double boxSince = 0;
    bool finished = false;
    double timeLimit;
    bool wallClockOnly = false;
    double playTime;
    BotRules rules;
    std::unique_ptr<IslandBot> island;
    std::string roomName;
    std::string playerName = "autoplay";
    double enteredAt = -1;
    double playedFor = 0;
    BotCounts played;
    int died = 0;
    std::vector<std::string> made;
    std::chrono::steady_clock::time_point wallStart;
    std::string lastStep;
    int failure = ExitStalled;
    std::string summary;
};

}  // namespace sw
