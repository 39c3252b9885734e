// End to end: the real client, driven through its driver as a child process, against the
// local server (integrated, or a separate shorewild-server process). Waits are on virtual
// time paced to the wall clock, so network time-outs behave as in play.
#include "tests/e2e/DriverProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace sw::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const char* const DisconnectText = "与服务器断开连接,尝试重启客户端";

fs::path FreshDir(const std::string& tag) {
    std::random_device seed;
    fs::path dir = fs::temp_directory_path() / ("shorewild-e2e-" + tag + "-" + std::to_string(seed()));
    fs::create_directories(dir);
    return dir;
}

// A free loopback port for a server that must come back on the same port: bound, read and
// released (the server binds it right after). It is drawn below the kernel's ephemeral range
// (32768 and up here), so no other test's port-0 listener or outgoing connection can be handed
// it while the server is down.
std::uint16_t FreePort() {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = static_cast<std::uint16_t>(20000 + seed() % 12000);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        if (bound) return port;
    }
    throw std::runtime_error("no free loopback port");
}

class Player {
public:
    explicit Player(const fs::path& profile, std::vector<std::string> extra = {}) : process(SHOREWILD_BIN, Args(profile, extra)) {}

    Json Ask(Json request) {
        Json answer = process.Request(std::move(request));
        return answer;
    }
    bool WaitFor(const Json& until, double seconds = 60) {
        Json answer = Ask({{"op", "wait"}, {"until", until}, {"timeout_s", seconds}});
        EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
        return answer.value("held", false);
    }
    std::string Scene() { return Ask({{"op", "scene"}})["name"].get<std::string>(); }
    // Paths of the visible elements of a kind whose path contains `fragment`, in drawing order.
    std::vector<Json> Elements(const std::string& kind, const std::string& fragment = "") {
        std::vector<Json> found;
        const Json ui = Ask({{"op", "ui"}});
        for (const auto& element : ui["elements"])
            if (element["kind"] == kind && element["path"].get<std::string>().find(fragment) != std::string::npos)
                found.push_back(element);
        return found;
    }
    std::string Log() { return process.Stderr(); }
    int Quit() { return process.Quit(); }
    int WaitExit(double seconds) { return process.Wait(seconds); }

    void Register(const std::string& name) {
        ASSERT_TRUE(WaitFor({{"scene", "Register"}})) << "scene " << Scene() << "\n" << Log();
        auto inputs = Elements("input");
        ASSERT_EQ(inputs.size(), 1u) << Ask({{"op", "ui"}}).dump();
        ASSERT_TRUE(Ask({{"op", "input"}, {"path", inputs[0]["path"]}, {"text", name}})["ok"].get<bool>());
        Json click = Ask({{"op", "click"}, {"text", "注册"}});
        ASSERT_TRUE(click["ok"].get<bool>()) << click.dump();
        ASSERT_TRUE(WaitFor({{"scene", "Lobby"}})) << "scene " << Scene() << "\n" << Log();
    }

private:
    static std::vector<std::string> Args(const fs::path& profile, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--headless", "--driver", "--profile", profile.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    DriverProcess process;
};

TEST(EndToEnd, FreshProfileRegistersEntersARoomAndLaterLogsInDirectly) {
    fs::path profile = FreshDir("fresh");
    {
        Player player(profile);
        ASSERT_NO_FATAL_FAILURE(player.Register("海风01"));

        Json me = player.Ask({{"op", "player"}});
        ASSERT_FALSE(me["player"].is_null()) << me.dump();
        EXPECT_EQ(me["player"]["name"], "海风01");
        EXPECT_TRUE(me["connected"].get<bool>());
        ASSERT_TRUE(me["net"].contains("rtt_ms")) << me.dump();
        if (me["net"]["samples"].get<int>() > 0) {
            EXPECT_GE(me["net"]["rtt_ms"].get<double>(), 0.0) << me.dump();
            EXPECT_LE(me["net"]["rtt_min_ms"].get<double>(), me["net"]["rtt_max_ms"].get<double>()) << me.dump();
        }
        EXPECT_EQ(me.dump().find("ookie"), std::string::npos) << "the cookie must never reach an answer";

        // The room list arrives after the lobby opens; it is sorted by room id and holds every
        // room of the integrated server (one per room type of the content pack).
        std::vector<Json> rooms;
        for (int tries = 0; tries < 100 && rooms.size() < 3; ++tries) {
            player.Ask({{"op", "step"}, {"frames", 6}});
            rooms = player.Elements("button", "/RoomList/Content/");
        }
        ASSERT_GE(rooms.size(), 3u) << player.Log();
        std::vector<std::string> labels;
        for (const auto& room : rooms) labels.push_back(room["text"].get<std::string>());
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_NE(labels[i].find(std::to_string(i + 1)), std::string::npos) << labels[i];

        Json enter = player.Ask({{"op", "click"}, {"path", rooms[0]["path"]}});
        ASSERT_TRUE(enter["ok"].get<bool>()) << enter.dump();
        ASSERT_TRUE(player.WaitFor({{"scene", "Island"}})) << player.Scene() << "\n" << player.Log();

        // Before anything is pressed the bag panel is there with the HUD: the shortcut bar, the
        // empty hand and every slot (hidden until a prop is picked onto it) are in the answer.
        player.Ask({{"op", "step"}, {"frames", 90}});
        std::map<std::string, Json> shown;
        const Json ui = player.Ask({{"op", "ui"}, {"hidden", true}});
        for (const auto& element : ui["elements"]) shown[element["path"].get<std::string>()] = element;
        const std::string bar = "Island/BagCanvas/BagPanel/ShortCut";
        ASSERT_TRUE(shown.contains(bar)) << ui.dump();
        EXPECT_TRUE(shown[bar]["visible"].get<bool>());
        const std::string empty = "Island/BagCanvas/BagPanel/EmptyHolder/EmptyShortCut";
        ASSERT_TRUE(shown.contains(empty));
        EXPECT_TRUE(shown[empty]["visible"].get<bool>());
        EXPECT_TRUE(shown[empty]["interactable"].get<bool>());
        for (int k = 0; k < 6; ++k) EXPECT_TRUE(shown.contains(bar + "/Slot" + std::to_string(k))) << k;
        EXPECT_TRUE(shown["Island/BagCanvas/BagPanel/MoveDownBtn"]["visible"].get<bool>()) << "risen as the room started";
        EXPECT_EQ(player.Quit(), 0);
    }
    {
        // The same profile: the stored cookie logs in without a registration.
        Player player(profile);
        ASSERT_TRUE(player.WaitFor({{"scene", "Lobby"}})) << player.Scene() << "\n" << player.Log();
        Json logs = player.Ask({{"op", "logs"}});
        bool sawRegister = false;
        for (const auto& line : logs["lines"]) sawRegister |= line["text"].get<std::string>() == "Register";
        EXPECT_FALSE(sawRegister);
        EXPECT_EQ(player.Ask({{"op", "player"}})["player"]["name"], "海风01");
        EXPECT_EQ(player.Quit(), 0);
    }
    fs::remove_all(profile);
}

class ServerProcess {
public:
    ServerProcess(const fs::path& dir, std::uint16_t httpPort, std::uint16_t tcpPort)
        : process(SHOREWILD_SERVER_BIN,
                  {"--http-port", std::to_string(httpPort), "--tcp-port", std::to_string(tcpPort), "--db",
                   (dir / "server.db").string(), "--bug-log", (dir / "bugs.log").string()}),
          httpPort(httpPort) {}
    // Waits until the server listens: a client started earlier would find no one at the gate
    // (its discovery gives up after three quick tries), and a loaded machine starts the server
    // late. False when the server ended instead (a port taken, say).
    bool Listening() { return process.WaitForLog("started: gate 127.0.0.1:" + std::to_string(httpPort)); }
    DriverProcess process;
    std::uint16_t httpPort;
};

TEST(EndToEnd, StoppedServerShowsTheBoxAndItsOkReconnectsFromTheStart) {
    fs::path dir = FreshDir("restart");
    const std::uint16_t httpPort = FreePort();
    std::uint16_t tcpPort = FreePort();
    while (tcpPort == httpPort) tcpPort = FreePort();
    auto server = std::make_unique<ServerProcess>(dir, httpPort, tcpPort);
    ASSERT_TRUE(server->Listening()) << server->process.Stderr();

    Player player(dir / "profile", {"--web-base", "http://127.0.0.1:" + std::to_string(httpPort)});
    ASSERT_NO_FATAL_FAILURE(player.Register("潮汐"));

    server.reset();  // the server goes away mid-session
    ASSERT_TRUE(player.WaitFor({{"box", DisconnectText}}, 30)) << player.Log();
    // Exactly one box: the lost connection is told, and told once.
    std::size_t boxes = 0;
    const Json logs = player.Ask({{"op", "logs"}});
    for (const auto& line : logs["lines"])
        boxes += line["text"].get<std::string>().find(DisconnectText) != std::string::npos;
    EXPECT_EQ(boxes, 1u);

    server = std::make_unique<ServerProcess>(dir, httpPort, tcpPort);
    ASSERT_TRUE(server->Listening()) << server->process.Stderr();
    Json ok = player.Ask({{"op", "click"}, {"text", "确定"}});
    ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
    ASSERT_TRUE(player.WaitFor({{"scene", "Init"}}, 10));
    // A new hub, a new connection, the stored cookie: back in the lobby.
    ASSERT_TRUE(player.WaitFor({{"scene", "Lobby"}})) << player.Scene() << "\n" << player.Log();
    EXPECT_EQ(player.Quit(), 0);
    fs::remove_all(dir);
}

// Ctrl-C and a termination request end a running game the same way: the frame in progress
// finishes, the scenes close (the hub's connection first), the integrated server stops, and the
// program exits with 0.
TEST(EndToEnd, AStopSignalEndsTheRunCleanly) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        fs::path dir = FreshDir("signal");
        DriverProcess run(SHOREWILD_BIN, {"--headless", "--profile", (dir / "profile").string()});
        ASSERT_TRUE(run.WaitForLog("Socket connected")) << run.Stderr();
        EXPECT_EQ(run.Signal(sig), 0) << run.Stderr();
        EXPECT_NE(run.Stderr().find("Stopped after"), std::string::npos) << run.Stderr();
        fs::remove_all(dir);
    }
}

// When the integrated server cannot start (here its folder in the profile is a plain file), the
// player sees why instead of a start-up screen that waits forever, and OK ends the program.
TEST(EndToEnd, AServerThatCannotStartShowsTheFailureSceneWhoseOkQuits) {
    fs::path dir = FreshDir("server-failed");
    fs::create_directories(dir / "profile");
    { std::ofstream(dir / "profile" / "server") << "not a folder"; }
    Player player(dir / "profile");
    ASSERT_TRUE(player.WaitFor({{"box", "本地服务器启动失败,请查看日志后重启游戏"}}, 30)) << player.Log();
    EXPECT_EQ(player.Scene(), "ServerFailed");
    EXPECT_NE(player.Log().find("Integrated server: the integrated server did not start"), std::string::npos);
    Json ok = player.Ask({{"op", "click"}, {"text", "确定"}});
    ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
    EXPECT_EQ(player.WaitExit(10), 0) << "OK did not end the program";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw::e2e
