// The command line of the `shorewild` program. Each option listed here does something;
// a facility that adds an option adds its field here and its line in AppOptions.cpp.
#pragma once

#include "platform/tcp/NetSimSettings.h"
#include "platform/world/GraphicsQuality.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sw {

struct AppOptions {
    bool Headless = false;
    std::filesystem::path ProfileDir;  // all stored state; made if missing
    std::string WebBase;               // the web service's base address; empty: the integrated server
    std::optional<std::uint64_t> RoomSeed;  // the integrated server's room seed (ServerSettings::RoomSeed)
    std::filesystem::path SettingsFile;  // build settings (JSON); empty: the profile's settings.json
    double FrameDt = 1.0 / 60.0;       // virtual frame length of the headless clock
    bool Fast = false;                 // headless: do not pace frames to the wall clock
    bool Driver = false;               // the JSON-lines automation interface (headless or in the window)
    bool Autoplay = false;             // headless: play the flow by itself and print each step
    std::optional<std::int64_t> Frames;  // run this many frames, then exit
    std::optional<double> ReplyTimeout;  // seconds without the reply to an awaited request
    double TimeLimit = 300.0;          // autoplay and bots: seconds the whole run may take
    int Bots = 0;                      // headless clients run in this process (0: one, the usual client)
    int BotThreads = 0;                // bots: threads they are dealt to (0: one fewer than the cores, at most 4)
    std::optional<double> BotTime;     // autoplay and bots: seconds of play in the room (default: 150, bots 60)
    std::filesystem::path Record;      // write the session's frames to this file (docs/app.md, "Record and replay")
    std::filesystem::path Replay;      // play this recording back instead of connecting
    int ReplaySession = 1;             // which of its room sessions, from 1
    bool Survival = false;             // bots: restart after a death, report each bot's life at the end
    std::filesystem::path BotAccounts;  // bots: where to write each bot's name and last gold
    std::string BotRooms = "first";    // bots: "first" (every bot presses the first room) or "spread"
    std::filesystem::path Screenshot;  // window: a PNG of the last of --frames frames
    std::string FontPath;              // window: the CJK font; empty: found on the system
    int WindowWidth = 1280;            // window: its size in points
    int WindowHeight = 720;
    std::optional<EGraphicsQuality> Graphics;  // window: the graphics quality, stored as the setting
    // The client's (each bot's) connection crosses the network simulator; its seed is
    // --net-sim-seed, or a random one.
    std::optional<NetSimSettings> NetSim;

    // Parses the command line. On --help or an error, returns the exit code to end with
    // (after printing help or the error); otherwise none and `out` is filled.
    static std::optional<int> Parse(int argc, char** argv, AppOptions& out);
};

}  // namespace sw
