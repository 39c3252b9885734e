// One bot of a `--bots` run: a player on its own engine that goes through the flow by the UI
// alone, as a person would (types a name and presses 注册, presses a room in the lobby, plays in
// the room for its play time through the HUD, then presses 离开 and confirms), and keeps the
// figures the run's summary adds up. It never sends messages itself. A full room's refusal shows
// nothing (the lobby stays as it was), so a bot still in the lobby RefusalWait after pressing a
// room counts a refusal and presses the next one, round the list. A lost connection shows the
// client's connection box: the bot presses its button as a player would, the client starts over
// (discovery, then the login with the stored cookie, on whichever shard discovery names) and the
// bot goes on from the lobby: back into its room while its play time lasts.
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
    // Virtual seconds in the lobby after pressing a room that count as a refusal. Long beside a
    // loaded server's answer (a second at worst in the load runs), so an entry still under way
    // is not taken for one.
    static constexpr double RefusalWait = 5.0;

    // `name`: the player name it registers with; `playTime`: virtual seconds from its first
    // entry to leaving. With `restartAfterDeath` a bot that died restarts in its room from the
    // lobby's restart panel while its play time lasts (a survival run); otherwise it is done.
    // `firstRoom`: the place in the lobby's list of the room it presses first (round the list).
    BotPlayer(Engine& engine, std::string name, double playTime, bool restartAfterDeath = false, int firstRoom = 0);
    ~BotPlayer();
    BotPlayer(const BotPlayer&) = delete;
    BotPlayer& operator=(const BotPlayer&) = delete;

    const std::string& Name() const { return name; }
    bool Registered() const { return registered; }  // reached the lobby
    bool Entered() const { return entered; }        // in a room with its own role shown
    bool Done() const { return done; }              // back in the lobby after playing, or stopped by an error
    int Gathered() const { return Totals().Gathered; }
    int Crafted() const { return Totals().Crafted; }
    int Died() const { return died; }
    // Its figures for a survival report (the causes of death are the runner's to fill in).
    BotLife Life() const;
    int Refusals() const { return refusals; }
    // Connection boxes answered (the client restarted and logged in again through discovery).
    int Reconnects() const { return reconnects; }
    // The gold its client last showed (-1 before the first login): what the server last told it.
    int Gold() const { return gold; }
    // Why it stopped, when an error did (a failure box, an account or gold the login after a
    // reconnect did not give back); empty otherwise.
    const std::string& Error() const { return error; }
    const std::string& Scene() const { return scene; }

private:
    void Tick();
    void Act(double now);
    void Stop(const std::string& why);
    void Restart(double now);
    void Record(double now);
    void Returned();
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
    int firstRoom = 0;
    int refusals = 0;
    int reconnects = 0;
    bool reconnecting = false;  // its connection box was answered: the client is starting over
    int gold = -1;
    int goldBeforeBox = -1;  // the gold shown when the connection box came
    double pressedAt = 0;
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
