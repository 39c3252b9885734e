#include "app/BotRunner.h"

#include "app/App.h"
#include "app/BotPlayer.h"
#include "config/Global.h"
#include "config/ResourceConfigSource.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "platform/store/Profile.h"
#include "platform/tcp/TcpSocket.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>

namespace sw {

namespace {

struct Bot {
    int Index = 0;
    // Its hub, boxes, sounds, profile, device id, next scene and game type are its engine's
    // services: stepping it is all a bot's frame needs.
    std::unique_ptr<Engine> Game;
    std::unique_ptr<BotPlayer> Player;
    bool ErrorReported = false;
};

// CPU time of the whole process, summed over its threads, so the network threads count as well as
// those that step bots.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

// Nearest-rank percentile: the result is a real sample, never a value between two. With 10
// samples, q 0.5 gives rank 5, which is index 4, and q 0.99 gives ceil(9.9) = 10, the largest. A q
// of 0 gives the smallest, and no samples give 0. The samples are taken by value because sorting
// reorders them.
double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(samples.size()));
    const std::size_t at = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return samples[std::min(at, samples.size() - 1)];
}

std::string BotRunSummary::Line() const {
    std::ostringstream line;
    line << std::fixed << std::setprecision(1);
    line << "bots: " << Entered << " of " << Bots << " entered, " << Left << " left, gathered " << Gathered << " ("
         << BotsGathered << " bots), crafted " << Crafted << " (" << BotsCrafted << " bots), died " << Died
         << ", errors " << Errors << "; rooms refused " << Refusals << "; reconnects " << Reconnects << "; per bot "
         << MessagesInPerBot << " messages/s in, " << MessagesOutPerBot << " out, " << BytesInPerBot
         << " bytes/s in, " << BytesOutPerBot << " out; round trip";
    line << std::setprecision(3);
    if (RoundTripSamples == 0) {
        line << " no samples";
    } else {
        line << " p50 " << RoundTripP50 << " ms, p90 " << RoundTripP90 << " ms, p99 " << RoundTripP99
             << " ms, max " << RoundTripMax << " ms (" << RoundTripSamples << " samples)";
    }
    line << "; " << CpuMsPerBotFrame << " ms CPU per bot-frame; " << std::setprecision(1) << VirtualSeconds
         << " s virtual in " << WallSeconds << " s";
    if (TimedOut) line << "; the time limit passed";
    if (Interrupted) line << "; stopped by a signal";
    return line.str();
}

// An error outranks an incomplete run: 3 when any bot stopped on an error, 1 when the run was cut
// short or some bot did not enter or leave, 0 otherwise.
int BotRunSummary::ExitCode() const {
    if (Errors > 0) return 3;
    if (TimedOut || Interrupted || Entered < Bots || Left < Bots) return 1;
    return 0;
}

BotRunner::BotRunner(BuildSettings buildSettings, BotRunOptions runOptions, std::ostream& outStream)
    : settings(std::move(buildSettings)), options(std::move(runOptions)), out(outStream) {}

// Leaves one core free, within 1 to 4 threads: 3 cores give 2, 8 give 4. The core count may be
// reported as 0 when unknown, and the test before the subtraction keeps the unsigned value from
// wrapping round.
int BotRunOptions::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
}

int BotRunOptions::NetworkThreads(int count) {
    return std::clamp((count + 63) / 64, 1, 8);
}

int BotRunner::Run() {
    // Every socket the bots' hubs make goes onto one of these threads.
    SharedTcpThread network(BotRunOptions::NetworkThreads(options.Count));
    const std::string baseDevice = Device::UniqueIdentifier();
    // Names are 岛民 and four digits: consecutive from a random start, so one run never repeats
    // a name (up to 9000 bots) and runs against one server seldom do.
    std::random_device seed;
    const unsigned nameStart = seed() % 9000;

    std::vector<Bot> bots(static_cast<std::size_t>(options.Count));
    for (int i = 0; i < options.Count; ++i) {
        Bot& bot = bots[static_cast<std::size_t>(i)];
        bot.Index = i + 1;
        std::ostringstream dirName;
        dirName << "bot-" << std::setw(3) << std::setfill('0') << bot.Index;
        const std::filesystem::path dir = options.ProfileDir / "bots" / dirName.str();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            Log::Error("bot profile " + dir.string() + ": " + ec.message());
            return 3;
        }
        std::filesystem::permissions(options.ProfileDir / "bots", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
        bot.Game = std::make_unique<Engine>();
        bot.Game->SetPresented(false);  // nothing draws a bot's frames
        // Its start-up, outside its frames: what it selects and sets goes to its own engine.
        Engine::Scope startUp(*bot.Game);
        Profile::Select(dir);
        Device::SetUniqueIdentifier(baseDevice + "-bot-" + std::to_string(bot.Index));
        App::RegisterFacilities(*bot.Game);
        BuildSettings own = settings;
        // Each bot's connection draws from its own stream of the run's seed.
        if (own.NetSim) own.NetSim->Seed = NetSimSettings::StreamSeed(settings.NetSim->Seed, static_cast<std::uint64_t>(bot.Index));
        App::RegisterScenes(*bot.Game, own);
        bot.Player = std::make_unique<BotPlayer>(
            *bot.Game, "岛民" + std::to_string(1000 + (nameStart + static_cast<unsigned>(i)) % 9000),
            options.PlayTime, options.Survival, options.SpreadRooms ? static_cast<int>(i) : 0);
        bot.Game->GetScenes().LoadScene(App::StartScene);
    }

    // The tables are loaded once for the process before any bot's start-up scene could load
    // them on two threads at once (they are read-only afterwards).
    if (!bots.empty() && !Global::Instance().IsLoaded()) {
        ResourceConfigSource source(bots.front().Game->GetResources());
        // Without them every bot's start-up would try the load again on its own thread.
        if (!Global::Instance().InitGlobalData(source)) {
            Log::Error("bots: the configuration tables did not load");
            return 3;
        }
    }

    // The bots are dealt round the threads (bot k on thread k mod T), each bot always on the
    // same one; the main thread is thread 0 and keeps the round's books between two rounds.
    const int threads = std::clamp(options.Threads, 1, std::max(1, options.Count));
    std::vector<std::uint64_t> framesOf(static_cast<std::size_t>(threads), 0);
    const auto playShare = [&](int thread) {
        for (std::size_t i = static_cast<std::size_t>(thread); i < bots.size(); i += static_cast<std::size_t>(threads)) {
            Bot& bot = bots[i];
            if (bot.Player->Done() || bot.Game->IsQuitRequested()) continue;
            bot.Game->Step(options.FrameDt);
            ++framesOf[static_cast<std::size_t>(thread)];
        }
    };
    std::barrier roundStarts(threads), roundEnds(threads);
    std::atomic<bool> playing{true};
    std::vector<std::thread> helpers;
    for (int thread = 1; thread < threads; ++thread)
        helpers.emplace_back([&, thread] {
            for (;;) {
                roundStarts.arrive_and_wait();
                if (!playing.load()) return;
                playShare(thread);
                roundEnds.arrive_and_wait();
            }
        });

    // The server's death lines name the player and the cause; a survival report counts them.
    std::optional<LogCapture> serverLines;
    std::size_t linesRead = 0;
    std::map<std::string, std::vector<std::string>> causesOf;
    if (options.Survival) serverLines.emplace();
    const auto readDeaths = [&] {
        if (!serverLines) return;
        const LogSlice slice = serverLines->Since(linesRead);
        linesRead = slice.Next;
        for (const LogLine& line : slice.Lines)
            if (auto death = ParseDeathLine(line.Text)) causesOf[death->first].push_back(death->second);
    };

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    std::vector<double> roundTrips;
    double virtualTime = 0;
    double nextSample = 1.0;
    std::string lastProgress;
    auto frameLength = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.FrameDt));
    auto roundStart = wallStart;
    for (;;) {
        roundStarts.arrive_and_wait();
        playShare(0);
        roundEnds.arrive_and_wait();
        if (options.OnRound) {
            std::vector<Engine*> engines;
            engines.reserve(bots.size());
            for (Bot& bot : bots) engines.push_back(bot.Game.get());
            options.OnRound(engines);
        }
        int registered = 0, entered = 0, finished = 0;
        for (Bot& bot : bots) {
            registered += bot.Player->Registered() ? 1 : 0;
            entered += bot.Player->Entered() ? 1 : 0;
            finished += bot.Player->Done() || bot.Game->IsQuitRequested() ? 1 : 0;
            if (!bot.Player->Error().empty() && !bot.ErrorReported) {
                bot.ErrorReported = true;
                out << "bot " << bot.Index << ": stopped in scene " << bot.Player->Scene() << ": "
                    << bot.Player->Error() << std::endl;
            }
        }
        virtualTime += options.FrameDt;
        if (options.AfterRound) options.AfterRound(virtualTime);
        if (virtualTime + 1e-9 >= nextSample) {
            readDeaths();
            // One round-trip sample per bot and second: the last ping's, as the hub measured it.
            nextSample += 1.0;
            for (Bot& bot : bots) {
                const Client* hub = Client::Instance(*bot.Game);
                if (!hub) continue;
                if (auto trip = hub->GetRoundTrip(); trip && trip->Samples > 0) roundTrips.push_back(trip->LastMs);
            }
            std::ostringstream progress;
            progress << "bots: " << registered << " registered, " << entered << " entered of " << bots.size();
            if (progress.str() != lastProgress && entered < options.Count) {
                lastProgress = progress.str();
                out << lastProgress << " (" << std::fixed << std::setprecision(0) << virtualTime << " s)" << std::endl;
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (finished == options.Count) break;
        if (App::StopRequested()) {
            summary.Interrupted = true;
            break;
        }
        // Unpaced rounds run the virtual clock far ahead of the network: then the wall clock alone.
        if ((virtualTime >= options.TimeLimit && options.Paced) || wall >= options.TimeLimit) {
            summary.TimedOut = true;
            break;
        }
        // Until every bot is in its room (or stopped), even a fast run is paced: connecting and
        // registering take wall time, which unpaced frames would turn into the client's
        // connection time-outs. In the room the rounds may run back to back.
        int waiting = 0;
        for (Bot& bot : bots) waiting += !bot.Player->Entered() && !bot.Player->Done() ? 1 : 0;
        if (options.Paced || waiting > 0) {
            roundStart += frameLength;
            const auto behind = std::chrono::steady_clock::now() - roundStart;
            if (behind > std::chrono::duration<double>(BotRunOptions::MaxCatchUp)) {
                roundStart += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    behind - std::chrono::duration<double>(BotRunOptions::MaxCatchUp));
            }
            std::this_thread::sleep_until(roundStart);
        }
    }

    playing.store(false);
    roundStarts.arrive_and_wait();
    readDeaths();
    for (std::thread& helper : helpers) helper.join();
    std::uint64_t botFrames = 0;
    for (std::uint64_t frames : framesOf) botFrames += frames;

    summary.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    summary.VirtualSeconds = virtualTime;
    summary.CpuMsPerBotFrame = botFrames ? (ProcessCpuSeconds() - cpuStart) * 1000.0 / static_cast<double>(botFrames) : 0;
    summary.Bots = options.Count;
    XNet::Traffic total;
    for (Bot& bot : bots) {
        const BotPlayer& player = *bot.Player;
        summary.Registered += player.Registered() ? 1 : 0;
        summary.Entered += player.Entered() ? 1 : 0;
        summary.Left += player.Entered() && player.Done() && player.Error().empty() ? 1 : 0;
        summary.Gathered += player.Gathered();
        summary.Crafted += player.Crafted();
        summary.BotsGathered += player.Gathered() > 0 ? 1 : 0;
        summary.BotsCrafted += player.Crafted() > 0 ? 1 : 0;
        summary.Died += player.Died();
        summary.Errors += player.Error().empty() ? 0 : 1;
        if (options.Survival) {
            BotLife life = player.Life();
            life.Index = bot.Index;
            if (auto causes = causesOf.find(life.Name); causes != causesOf.end()) life.Causes = causes->second;
            summary.Lives.push_back(std::move(life));
        }
        summary.Refusals += player.Refusals();
        summary.Reconnects += player.Reconnects();
        if (const Client* hub = Client::Instance(*bot.Game)) {
            const XNet::Traffic traffic = hub->GetTraffic();
            total.FramesIn += traffic.FramesIn;
            total.FramesOut += traffic.FramesOut;
            total.BytesIn += traffic.BytesIn;
            total.BytesOut += traffic.BytesOut;
        }
    }
    const double perBotSecond = static_cast<double>(std::max(1, options.Count)) * std::max(summary.WallSeconds, 1e-3);
    summary.MessagesInPerBot = static_cast<double>(total.FramesIn) / perBotSecond;
    summary.MessagesOutPerBot = static_cast<double>(total.FramesOut) / perBotSecond;
    summary.BytesInPerBot = static_cast<double>(total.BytesIn) / perBotSecond;
    summary.BytesOutPerBot = static_cast<double>(total.BytesOut) / perBotSecond;
    summary.RoundTripSamples = roundTrips.size();
    summary.RoundTripP50 = Percentile(roundTrips, 0.50);
    summary.RoundTripP90 = Percentile(roundTrips, 0.90);
    summary.RoundTripP99 = Percentile(roundTrips, 0.99);
    summary.RoundTripMax = Percentile(roundTrips, 1.0);

    if (!options.AccountsFile.empty()) {
        std::ofstream accounts(options.AccountsFile);
        for (const Bot& bot : bots)
            if (bot.Player->Registered() && bot.Player->Gold() >= 0)
                accounts << bot.Player->Name() << '\t' << bot.Player->Gold() << '\n';
        if (!accounts) out << "bots: could not write " << options.AccountsFile.string() << std::endl;
    }
    for (Bot& bot : bots) {
        {
            Engine::Scope scope(*bot.Game);
            bot.Player.reset();
        }
        bot.Game.reset();  // current while it goes: its hub closes its own connection
    }
    for (const BotLife& life : summary.Lives) out << life.Line() << std::endl;
    if (options.Survival) out << Summarise(summary.Lives, options.PlayTime).Line() << std::endl;
    out << summary.Line() << std::endl;
    return summary.ExitCode();
}

}  // namespace sw
