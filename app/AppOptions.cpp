#include "app/AppOptions.h"

#include <cstdio>

#include "net/BuildSettings.h"
#include "platform/store/Profile.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace sw {


std::optional<int> AppOptions::Parse(int argc, char** argv, AppOptions& out) {
    CLI::App cli{"Shorewild: the game client"};
    cli.name("shorewild");
    std::string profile;
    std::int64_t frames = -1;
    cli.add_flag("--headless", out.Headless, "Run without a window, on a virtual clock");
    cli.add_option("--profile", profile, "Folder of all stored state (default: " + Profile::DefaultDir().string() + ")")
        ->type_name("DIR");
    cli.add_option("--web-base", out.WebBase,
                   "Base address of the web service that names the game server; several, comma-separated (the "
                   "gates of several shards), are asked in turn (default: start the integrated server)")
        ->type_name("URL");
    std::uint64_t roomSeed = 0;
    CLI::Option* roomSeedOption =
        cli.add_option("--room-seed", roomSeed,
                       "Integrated server: seed of the rooms' random streams (each room's from N and its id), so "
                       "a room given the same play rolls the same again (default: a random seed per room)")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber)
            ->excludes("--web-base");
    cli.add_option("--settings", out.SettingsFile,
                   "Build settings file (JSON: WebServiceBase, DefaultGateAddress, DownloadPage, VersionVal); "
                   "default: " + (Profile::ConfigDir() / "settings.json").string() +
                       " when it is there and no --profile is given, else settings.json in the profile")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    cli.add_option("--frame-dt", out.FrameDt, "Headless: seconds of virtual time per frame")
        ->check(CLI::Range(1e-6, 1.0))
        ->type_name("S")
        ->capture_default_str();
    cli.add_flag("--fast", out.Fast,
                 "Headless: run frames back to back instead of pacing them to the wall clock (the network's "
                 "time-outs then run on the wall clock)");
    cli.add_flag("--driver", out.Driver,
                 "Take JSON-line requests on stdin and answer on stdout (see docs/driver.md); with the "
                 "window unless --headless");
    cli.add_flag("--autoplay", out.Autoplay,
                 "Headless: play through the game's flow by itself and print what happens")
        ->needs("--headless")
        ->excludes("--driver");
    cli.add_option("--time-limit", out.TimeLimit,
                   "Autoplay and bots: end the run with an error, saying where it was, after S seconds (frame clock or "
                   "wall clock, whichever passes first)")
        ->check(CLI::Range(1.0, 86400.0))
        ->type_name("S")
        ->capture_default_str();
    cli.add_option("--bots", out.Bots,
                   "Headless: run N clients in this process, each with its own profile under the profile folder "
                   "(bots/bot-K), that register, enter a room, play and leave; prints progress and a summary")
        ->check(CLI::Range(1, 2000))
        ->type_name("N")
        ->needs("--headless")
        ->excludes("--driver")
        ->excludes("--autoplay");
    cli.add_option("--bot-threads", out.BotThreads,
                   "Bots: threads the bots are dealt to, each bot always on the same one (default: one fewer than "
                   "the cores, at most 4)")
        ->check(CLI::Range(1, 64))
        ->type_name("N")
        ->needs("--bots");
    cli.add_flag("--survival", out.Survival,
                 "Bots: a bot that died restarts in its room while its play time lasts, and the run ends with a "
                 "line per bot (time alive, deaths and their causes, first tool, purchases, tools) and the medians")
        ->needs("--bots");
    cli.add_option("--bot-accounts", out.BotAccounts,
                   "Bots: at the end write a line per bot, its name and the gold its client last showed, to FILE")
        ->type_name("FILE")
        ->needs("--bots");
    cli.add_option("--bot-rooms", out.BotRooms,
                   "Bots: which room each presses first: the first of the lobby (first) or bot K the K-th, "
                   "round the list (spread); a bot that stays in the lobby is refused and presses the next")
        ->check(CLI::IsMember({"first", "spread"}))
        ->capture_default_str()
        ->needs("--bots");
    cli.add_option("--bot-time", out.BotTime,
                   "Autoplay and bots: seconds of virtual time of play in the room before leaving (default: "
                   "autoplay 150, bots 60)")
        ->check(CLI::Range(1.0, 86400.0))
        ->type_name("S");
    double replyTimeout = 0;
    CLI::Option* replyOption =
        cli.add_option("--reply-timeout", replyTimeout,
                       "Seconds to wait for the server's reply to the version check, registration, login, room "
                       "list, room entry or game data before showing the connection error (default 10)")
            ->check(CLI::Range(0.1, 3600.0))
            ->type_name("S");
    CLI::Option* framesOption = cli.add_option("--frames", frames, "Run this many frames, then exit (default: until quit)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
    std::string record, replay;
    cli.add_option("--record", record,
                   "Write every frame received from the game server, with its time, and each room session's "
                   "start to FILE (see --replay)")
        ->type_name("FILE")
        ->excludes("--bots");
    cli.add_option("--replay", replay,
                   "Play a recording made with --record: straight into its room, without a server (keys in the "
                   "window: P pause, - and = speed, , and . seek 10 s, R from the start)")
        ->type_name("FILE")
        ->excludes("--record")
        ->excludes("--web-base")
        ->excludes("--room-seed")
        ->excludes("--bots")
        ->excludes("--autoplay");
    cli.add_option("--replay-session", out.ReplaySession,
                   "Which room session of the --replay recording to play: a recording holds one for each "
                   "room entered (default 1, the first)")
        ->check(CLI::PositiveNumber)
        ->type_name("N")
        ->needs("--replay");
    std::string screenshot;
    cli.add_option("--screenshot", screenshot, "Window: write a PNG of the window after the last of --frames frames")
        ->type_name("FILE")
        ->needs(framesOption)
        ->excludes("--headless");
    cli.add_option("--font", out.FontPath, "Window: the font file for Chinese texts (default: a CJK font of the system)")
        ->type_name("PATH");
    std::string windowSize;
    cli.add_option("--window-size", windowSize, "Window: its size in points, WIDTHxHEIGHT (default 1280x720)")
        ->type_name("WxH")
        ->excludes("--headless")
        ->check([](const std::string& value) -> std::string {
            int w = 0, h = 0;
            char x = 0, rest = 0;
            if (std::sscanf(value.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 64 ||
                h < 64 || w > 8192 || h > 8192)
                return "expected WIDTHxHEIGHT, each 64 to 8192, e.g. 720x1280";
            return {};
        });
    std::string graphics;
    cli.add_option("--graphics", graphics,
                   "Window: the graphics quality, low, medium or high (kept as the settings panel keeps it)")
        ->type_name("LEVEL")
        ->check(CLI::IsMember({"low", "medium", "high"}));
    std::string netSim;
    cli.add_option("--net-sim", netSim,
                   "Play over a bad network on purpose: each frame each way is held for the delay plus or minus "
                   "the jitter (ms), the share `loss` of frames meets a retransmission stall (200 ms plus the "
                   "delay) with the frames behind it held in order, and the bandwidth is kbps each way; e.g. "
                   "delay=80,jitter=30,loss=0.02,kbps=256 (see docs/net.md)")
        ->type_name("SPEC")
        ->excludes("--replay")  // a replay has no connection
        ->check([](const std::string& value) -> std::string {
            const auto parsed = NetSimSettings::Parse(value);
            return parsed.Settings ? std::string() : parsed.Error;
        });
    std::uint64_t netSimSeed = 0;
    CLI::Option* netSimSeedOption =
        cli.add_option("--net-sim-seed", netSimSeed,
                       "Net-sim: the seed of its random draws, so a run meets the same jitter and stalls again "
                       "(default: a random seed, logged)")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber)
            ->needs("--net-sim");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    out.ProfileDir = profile.empty() ? Profile::DefaultDir() : std::filesystem::path(profile);
    // The user's own settings file, where such files belong; a chosen profile keeps everything
    // of its player in its folder (tests and the bots rely on that).
    if (out.SettingsFile.empty() && profile.empty()) {
        const std::filesystem::path edited = Profile::ConfigDir() / BuildSettings::FileName;
        std::error_code ec;
        if (std::filesystem::is_regular_file(edited, ec)) out.SettingsFile = edited;
    }
    if (frames >= 0) out.Frames = frames;
    if (roomSeedOption->count() > 0) out.RoomSeed = roomSeed;
    if (replyOption->count() > 0) out.ReplyTimeout = replyTimeout;
    if (!netSim.empty()) {
        out.NetSim = NetSimSettings::Parse(netSim).Settings;
        out.NetSim->Seed = netSimSeedOption->count() > 0 ? netSimSeed : std::random_device{}();
    }
    out.Screenshot = screenshot;
    if (!graphics.empty()) out.Graphics = GraphicsOptions::Parse(graphics);
    out.Record = record;
    out.Replay = replay;
    if (!windowSize.empty()) {
        char x = 0;
        std::sscanf(windowSize.c_str(), "%d%c%d", &out.WindowWidth, &x, &out.WindowHeight);
    }
    return std::nullopt;
}

}  // namespace sw
