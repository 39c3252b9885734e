// `--bots N`: N headless clients in one process. Each bot has its own engine, which owns its
// hub, boxes, sounds, profile (bots/bot-K under the profile folder) and device id; their sockets
// share a small pool of network threads (NetworkThreads), and the bots are dealt to a few threads
// (the main one and helpers), where each plays one frame per round: stepping its engine makes its
// services the current ones. A progress line is printed while they register and enter, and a
// summary at the end.
#pragma once

#include "app/BotLife.h"
#include "net/BuildSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace sw {

class Engine;

struct BotRunOptions {
    int Count = 1;
    double PlayTime = 60.0;    // virtual seconds each bot plays in the room
    double TimeLimit = 300.0;  // the whole run, virtual or wall seconds, whichever passes first
    double FrameDt = 1.0 / 60.0;
    bool Paced = true;  // a round of frames takes at least FrameDt of wall time
    // A paced run that fell behind the wall clock makes up at most this much of it with rounds
    // back to back; the rest is dropped, as a client engine drops fixed steps beyond
    // Time::MaxFixedStepsPerFrame. Making up more would carry every bot faster than its speed
    // for as long, which the rooms' travel allowance (2 s) shortens.
    static constexpr double MaxCatchUp = 1.0;
    int Threads = 1;    // threads the bots are dealt to (each bot always on the same one)
    // False: every bot presses the first room first; true: bot K the K-th, round the list.
    bool SpreadRooms = false;
    // One fewer than the cores, at most 4.
    static int DefaultThreads();
    // The network threads for `count` bots: one for each 64 bots begun, at most 8. A crowd
    // of 500 in one room receives over 400,000 frames a second, more than one thread can take
    // off the sockets (the bots' round trips grew to a second); with 8 threads instead of 4
    // their round-trip p99 was about half (34 against 65 ms).
    static int NetworkThreads(int count);
    std::filesystem::path ProfileDir;
    // A survival run: a bot that died restarts in its room while its play time lasts, and the
    // run ends with a line per bot (time alive, deaths and the causes the server logged, the
    // first crafted tool, purchases, tools) and the run's medians.
    bool Survival = false;
    // When set, the run ends by writing one line per bot that reached the lobby, "NAME GOLD"
    // (tab between): the gold its client last showed, for a check against the database.
    std::filesystem::path AccountsFile;
    // Called on the main thread after every round with the virtual time played so far: a run
    // whose rooms play by the bots' clock advances and ticks them here.
    std::function<void(double)> AfterRound;
    // Called on the main thread after every round, with every bot's engine (none of them
    // current): a bench compares what the bots' clients show. Set: none.
    std::function<void(const std::vector<Engine*>&)> OnRound;
};

// What a run adds up to; the summary line prints it.
struct BotRunSummary {
    int Bots = 0, Registered = 0, Entered = 0, Left = 0, Gathered = 0, Crafted = 0, Died = 0, Errors = 0;
    int Refusals = 0;  // room entries that left a bot in the lobby (a full room)
    int Reconnects = 0;  // connection boxes answered: the client restarted and logged in again
    int BotsGathered = 0, BotsCrafted = 0;  // bots that gathered (crafted) at least once
    double WallSeconds = 0, VirtualSeconds = 0;
    double MessagesInPerBot = 0, MessagesOutPerBot = 0;  // per wall second
    double BytesInPerBot = 0, BytesOutPerBot = 0;
    std::size_t RoundTripSamples = 0;
    double RoundTripP50 = 0, RoundTripP90 = 0, RoundTripP99 = 0, RoundTripMax = 0;  // milliseconds
    double CpuMsPerBotFrame = 0;  // process CPU time over the bot-frames run
    bool TimedOut = false;
    bool Interrupted = false;  // a stop signal (Ctrl-C, SIGTERM) ended the run
    std::vector<BotLife> Lives;  // a survival run's, one per bot

    std::string Line() const;
    // 0: every bot entered and left without an error; 3: a bot stopped on an error; 1: the
    // time limit passed or a stop signal came first.
    int ExitCode() const;
};

// The value at fraction `q` (0..1) of `samples` (nearest rank); 0 for none.
double Percentile(std::vector<double> samples, double q);

class BotRunner {
public:
    BotRunner(BuildSettings settings, BotRunOptions options, std::ostream& out);
    // Runs the bots to the end; returns the exit code (BotRunSummary::ExitCode).
    int Run();
    const BotRunSummary& Summary() const { return summary; }

private:
    BuildSettings settings;
    BotRunOptions options;
    std::ostream& out;
    BotRunSummary summary;
};

}  // namespace sw
