// shorewild-server: the local authoritative server as a standalone process. Runs until SIGINT
// or SIGTERM, then closes every connection and the database cleanly.
#include "server/LocalServer.h"
#include "server/ServerLog.h"

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <random>
#include <string>

namespace {

int Run(int argc, char** argv) {
    sw::ServerSettings settings;
    settings.AssetsDir = SHOREWILD_DEFAULT_ASSETS;
    std::string roomsFile;

    CLI::App app{
        "Shorewild local server: HTTP gate (discovery, version query, error reports) "
        "and the TCP game server (accounts, lobby, rooms)."};
    app.add_option("--bind", settings.BindAddress, "Address both listeners bind to")->capture_default_str();
    app.add_option("--public-host", settings.PublicHost,
                   "Host named in gate replies (what clients connect to)")
        ->capture_default_str();
    app.add_option("--http-port", settings.HttpPort, "HTTP gate port (0: any free port)")
        ->capture_default_str();
    app.add_option("--tcp-port", settings.TcpPort, "TCP game server port (0: any free port)")
        ->capture_default_str();
    app.add_option("--db", settings.DatabasePath, "SQLite account database (created if missing)")
        ->capture_default_str();
    app.add_option("--bug-log", settings.BugLogPath,
                   "File that error reports from clients are appended to (JSON lines)")
        ->capture_default_str();
    app.add_option("--assets", settings.AssetsDir,
                   "Built content pack; the table assets are read from its Config/ folder")
        ->capture_default_str();
    app.add_option("--min-version", settings.MinVersion,
                   "Lowest client version the version check accepts (dotted numbers)")
        ->capture_default_str();
    app.add_option("--maintain", settings.Maintain,
                   "Maintenance notice: when set, the gate answers every version query with it");
    app.add_option("--newver-url", settings.NewVersionUrl,
                   "Download page the gate names to clients below --min-version");
    app.add_option("--rooms", roomsFile,
                   "JSON rooms file {\"rooms\": [{\"id\": 1, \"type\": \"GTMelee\", "
                   "\"maxPlayers\": 20}]}; default: one room per room_cfg game type")
        ->check(CLI::ExistingFile);
    app.add_option("--initial-gems", settings.InitialGems, "Gems of a newly registered player")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--restart-gems", settings.RestartGemCost, "Gems a restart in a room costs")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);

    // Floods and slow clients (docs/server.md): what one connection or address may send.
    app.add_option("--frame-rate", settings.Flood.Frames.PerSecond,
                   "Frames a second one game connection may send, sustained; frames beyond the "
                   "budget are dropped")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frame-burst", settings.Flood.Frames.Burst,
                   "Frames one game connection may send at once on top of --frame-rate; 0: no frame budget")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--flood-drops", settings.Flood.MaxDrops,
                   "A game connection that has more frames than this dropped within --flood-window is closed")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    double floodWindow = std::chrono::duration<double>(settings.Flood.DropWindow).count();
    app.add_option("--flood-window", floodWindow, "Seconds over which --flood-drops is counted")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    std::string registerLimit = settings.Flood.RegistrationsPerAddress.Text();
    app.add_option("--register-limit", registerLimit,
                   "Registrations one address may make: COUNT at once and COUNT more every SECONDS "
                   "(COUNT/SECONDS; 0: no limit); more are refused")
        ->capture_default_str();
    std::string connectionRegisterLimit = settings.Flood.RegistrationsPerConnection.Text();
    app.add_option("--connection-register-limit", connectionRegisterLimit,
                   "Registrations one game connection may make (COUNT/SECONDS; 0: no limit)")
        ->capture_default_str();
    std::string reportLimit = settings.Gate.ErrorReports.Text();
    app.add_option("--report-limit", reportLimit,
                   "Error reports one address may post (COUNT/SECONDS; 0: no limit); more are answered 429")
        ->capture_default_str();
    std::uintmax_t bugLogMaxKiB = settings.Gate.BugLogMaxBytes / 1024;
    app.add_option("--bug-log-max-kib", bugLogMaxKiB,
                   "Size at which the error-report log moves aside to <bug-log>.1 (KiB; 0: never)")
        ->capture_default_str();
    app.add_option("--http-workers", settings.Gate.Workers,
                   "Threads of the HTTP gate that read and answer requests")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024));
    app.add_option("--http-queue", settings.Gate.MaxQueued,
                   "HTTP connections that may wait for a worker; more are answered 503")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--http-address-workers", settings.Gate.WorkersPerAddress,
                   "HTTP workers the connections of one address may hold at once (the others wait)")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--http-address-connections", settings.Gate.ConnectionsPerAddress,
                   "HTTP connections of one address, waiting or served, at once; more are answered 429")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    double httpDeadline = std::chrono::duration<double>(settings.Gate.RequestDeadline).count();
    app.add_option("--http-deadline", httpDeadline,
                   "Seconds to receive an HTTP request's headers and body; later, it is answered 408")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);

    std::uint64_t roomSeed = 0;
    CLI::Option* roomSeedOption =
        app.add_option("--room-seed", roomSeed,
                       "Seed of the rooms' random streams (each room's from N and its id), so a room "
                       "given the same play rolls the same again; default: a random seed per room")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber);
    std::string netSim;
    app.add_option("--net-sim", netSim,
                   "A bad network on purpose for every connection: each frame each way is held for the delay "
                   "plus or minus the jitter (ms), the share `loss` of frames meets a retransmission stall "
                   "(200 ms plus the delay) with the frames behind it held in order, and the bandwidth is kbps "
                   "each way; e.g. delay=80,jitter=30,loss=0.02,kbps=256")
        ->type_name("SPEC")
        ->check([](const std::string& value) -> std::string {
            const auto parsed = sw::NetSimSettings::Parse(value);
            return parsed.Settings ? std::string() : parsed.Error;
        });
    std::uint64_t netSimSeed = 0;
    CLI::Option* netSimSeedOption =
        app.add_option("--net-sim-seed", netSimSeed, "Net-sim: the seed of its random draws (default: random, logged)")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber)
            ->needs("--net-sim");
    CLI11_PARSE(app, argc, argv);
    if (roomSeedOption->count() > 0) {
        settings.RoomSeed = roomSeed;
    }
    if (!netSim.empty()) {
        settings.NetSim = sw::NetSimSettings::Parse(netSim).Settings;
        settings.NetSim->Seed = netSimSeedOption->count() > 0 ? netSimSeed : std::random_device{}();
        sw::ServerLog::Info("net-sim for every connection: " + settings.NetSim->Describe());
    }

    const auto limitOf = [](const std::string& text, const char* option) {
        const auto limit = sw::RateLimit::Parse(text);
        if (!limit) {
            std::fprintf(stderr, "shorewild-server: %s must be COUNT/SECONDS or 0, not \"%s\"\n", option,
                         text.c_str());
        }
        return limit;
    };
    const auto perAddress = limitOf(registerLimit, "--register-limit");
    const auto perConnection = limitOf(connectionRegisterLimit, "--connection-register-limit");
    const auto reports = limitOf(reportLimit, "--report-limit");
    if (!perAddress || !perConnection || !reports) {
        return EXIT_FAILURE;
    }
    settings.Flood.RegistrationsPerAddress = *perAddress;
    settings.Flood.RegistrationsPerConnection = *perConnection;
    settings.Gate.ErrorReports = *reports;
    settings.Gate.BugLogMaxBytes = bugLogMaxKiB * 1024;
    const auto toMs = [](double seconds) {
        return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000.0)));
    };
    settings.Flood.DropWindow = toMs(floodWindow);
    settings.Gate.RequestDeadline = toMs(httpDeadline);

    if (!roomsFile.empty()) {
        auto rooms = sw::ServerSettings::LoadRoomsFile(roomsFile);
        if (!rooms) {
            return EXIT_FAILURE;
        }
        settings.Rooms = std::move(*rooms);
    }

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sw::LocalServer server(std::move(settings));
    if (!server.Start()) {
        return EXIT_FAILURE;
    }
    int received = 0;
    sigwait(&stopSignals, &received);
    sw::ServerLog::Info(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    server.Stop();
    return EXIT_SUCCESS;
}

}  // namespace

// Whatever escapes (a filesystem or allocation failure while starting up) ends the program with
// a message and a failure status instead of an abort.
int main(int argc, char** argv) {
    // Catching here also makes sure the stack of Run is unwound and its locals are destroyed,
    // which an uncaught exception does not guarantee. Only exceptions on the main thread arrive
    // here.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shorewild-server: stopped by an unexpected error: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "shorewild-server: stopped by an unexpected error\n");
    }
    return EXIT_FAILURE;
}
