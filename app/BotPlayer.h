// One bot of a `--bots` run: a player on its own engine that goes through the flow by the UI
// alone, as a person would (types a name and presses 注册, presses the first enabled room in
// the lobby, plays in the room for its play time through the HUD, then presses 离开 and
// confirms), and keeps the figures the run's summary adds up. It never sends messages itself.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "app/BotBrain.h"
#include "app/BotLife.h"
#include "app/IslandBot.h"
#include "platform/core/Engine.h"

namespace sw {

class BotPlayer {
public:
    // `name`: the player name it registers with; `playTime`: virtual seconds from its first
    // entry to leaving. With `restartAfterDeath` a bot that died restarts in its room from the
    // lobby's restart panel while its play time lasts (a survival run); otherwise it is done.
    BotPlayer(Engine& engine, std::string name, double playTime, bool restartAfterDeath = false);
    ~BotPlayer();
    BotPlayer(const BotPlayer&) = delete;
    BotPlayer& operator=(const BotPlayer&) = delete;

    bool Registered() const { return registered; }  // reached the lobby
    bool Entered() const { return entered; }        // in a room with its own role shown
    bool Done() const { return done; }              // back in the lobby after playing, or stopped by an error
    int Gathered() const { return Totals().Gathered; }
    int Crafted() const { return Totals().Crafted; }
    int Died() const { return died; }
    // Its figures for a survival report (the causes of death are the runner's to fill in).
    BotLife Life() const;
    // Why it stopped, when an error did (a failure box, a lost connection); empty otherwise.
    const std::string& Error() const { return error; }
    const std::string& Scene() const { return scene; }

private:
    void Tick();
    void Act(double now);
    void Stop(const std::string& why);
    void Restart(double now);
    void Record(double now);
    BotCounts Totals() const;

    Engine& engine;
    SystemId system;
    std::string name;
    double playTime;
    bool restartAfterDeath;
    std::string scene;
    double sceneSince = 0;
    bool acted = false;
    bool registered = false;
    bool entered = false;
    double enteredAt = 0;
    bool done = false;
    int lobbyVisits = 0;
    BotCounts counts;  // of the room on show
    BotCounts earlier;  // of the visits before it (a restart shows the room again)
    int died = 0;
    bool diedThisVisit = false;
    bool inRoomThisVisit = false;
    int restartTries = 0;
    double lastFrameAt = 0;
    double aliveSeconds = 0;
    double firstToolAt = -1;
    double firstDeathAt = -1;
    std::set<int> toolsHeld;
    BotRules rules;
    std::unique_ptr<IslandBot> island;
    std::string lastBox;
    double boxSince = 0;
    std::string error;
};

}  // namespace sw
