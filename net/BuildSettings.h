// The settings of a build: where the maker's web service is, the gate used until discovery names
// one, the download page and the client version. Defaults point at the integrated local server;
// a JSON settings file (in the profile, or a given path) and the command line override them, in
// that order. The app resolves them once at start and hands them to the front end, whose start-up
// scene gives them to each hub it makes; the hub owns its copy for its life.
#pragma once

#include "platform/tcp/NetSimSettings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

// Values given on the command line; an empty optional keeps the value from the file or default.
struct BuildSettingsOverrides {
    std::optional<std::string> WebServiceBase;
    std::optional<std::string> DefaultGateAddress;
    std::optional<std::string> DownloadPage;
    std::optional<std::string> VersionVal;
    std::optional<double> ReplyTimeout;
    std::optional<bool> WallClockTimeouts;
};

struct BuildSettings {
    static constexpr const char* FileName = "settings.json";
    // The HTTP port the integrated server listens on unless told otherwise.
    static constexpr std::uint16_t LocalServerHttpPort = 18080;

    // Scheme, host and optional port of the discovery and error-report endpoints, no trailing "/".
    std::string WebServiceBase = "http://127.0.0.1:18080";
    // Host or host:port of the HTTP gate stored at registration.
    std::string DefaultGateAddress = "127.0.0.1:18080";
    std::string DownloadPage = "http://127.0.0.1:18080/download";
    std::string VersionVal = "1.0";
    // Seconds the client waits for the reply to a request the player waits on (the version
    // check, registration, login, room list, room entry, game data) before giving up.
    double ReplyTimeout = 10.0;
    static constexpr double MinReplyTimeout = 0.1;
    static constexpr double MaxReplyTimeout = 3600.0;
    // Set (from the command line only): the hub's connection crosses the network simulator.
    std::optional<NetSimSettings> NetSim;
    // The clock of the time-outs that wait for the network (the connect attempt, the replies
    // above): the frame clock while frames are paced to the wall clock (and in tests, which step
    // it), the wall clock when frames run back to back (--fast), whose frame clock outruns any
    // real network. Set from the command line only.
    bool WallClockTimeouts = false;

    // Defaults, then `settingsFile` if given (it must be readable) or else the profile's
    // settings.json if it exists, then the command line. Bad values are logged and skipped.
    static BuildSettings Load(const BuildSettingsOverrides& commandLine,
                              const std::optional<std::filesystem::path>& settingsFile,
                              const std::filesystem::path& profileDir);

    // Reads the keys "WebServiceBase", "DefaultGateAddress", "DownloadPage", "VersionVal" (strings)
    // and "ReplyTimeout" (seconds, a number) of a JSON object file over these values. False (logged) when the file cannot be read or parsed.
    bool ApplyFile(const std::filesystem::path& file);
    void Apply(const BuildSettingsOverrides& overrides);
    // Points the web service and the default gate at a local server's HTTP port on loopback.
    void PointAtLocalServer(std::uint16_t httpPort);
    // The bases a WebServiceBase names (several, comma-separated, are asked in turn), in order,
    // each without the spaces around it; an empty one is kept (as an empty string).
    static std::vector<std::string> WebBases(std::string_view list);
};

}  // namespace sw
