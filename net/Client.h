// The network hub: one per run of the start-up scene, surviving every scene change. It owns the
// transport, the HTTP requester, the dispatcher and the two package queues, drives the connection
// from server discovery to the accepted version check, pings once a second, and once per frame
// dispatches every received package and then writes every queued outgoing one.
#pragma once

#include "net/BuildSettings.h"
#include "net/CmdNotify.h"
#include "net/HubScreens.h"
#include "net/NetRoundTrip.h"
#include "net/NetStats.h"
#include "net/PackageQueue.h"
#include "net/SessionRecorder.h"
#include "net/WebClient.h"
#include "net/XNet.h"
#include "platform/core/Component.h"
#include "platform/http/HttpClient.h"
#include "platform/tcp/NetSimTcpSocket.h"
#include "player/RoleInfoData.h"

#include "GateMsg.pb.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class World;

class Client final : public Component {
public:
    static constexpr double pingRate = 1.0;  // seconds between pings
    static constexpr const char* ObjectName = "Client";
    // What an engine keeps of its hub (in its services): the live one and the version it sends.
    struct EngineState {
        Client* Live = nullptr;
        std::string Version = "1.0";
    };
    // The client version sent in the version check and the version query: "1.0" until a hub
    // exists, then the build's VersionVal. The current engine's (Engine::CurrentServices).
    static std::string Version();

    // The current engine's live hub, or null (before the start-up scene made one, or right
    // after a restart).
    static Client* Instance();
    // `engine`'s live hub, or null.
    static Client* Instance(Engine& engine);
    // Makes the hub object of the start-up scene with the build's settings (its web service,
    // download page and version); its failure boxes and their restart action go through
    // `screens` (without them a box is only logged).
    static Client& Create(World& world, BuildSettings settings = {}, HubScreens screens = {});
    // A hub for a replay (`--replay`): it never connects or pings, drops what is sent, and
    // dispatches what its feed hands it (FeedReceived) as a live hub does the network's frames.
    static Client& CreateReplay(World& world, HubScreens screens = {});

    // The build settings this hub was made with.
    const BuildSettings& Settings() const { return settings; }

    // Queues a package for sending; a lost connection is reported once. Packages queued before
    // the connection is up are written once it is; after it failed or was lost nothing is queued.
    void Send(Package pkg);
    // Packages waiting for the socket.
    std::size_t QueuedSendCount() const { return sendPackageQueue.size(); }
    // The room entered last (set by the lobby with the local role).
    int Room() const { return roomId; }
    void SetRoom(int id) { roomId = id; }
    int LocalRole() const { return idInRoom; }
    void SetLocalRole(int id) { idInRoom = id; }
    bool IsLocalRole(int id) const { return id == idInRoom; }
    int GetNetDelay() const { return netDelay; }
    // Round trips and traffic for the net graph (frame clock times).
    const NetStats& Stats() const { return stats; }
    // The pings' round trip on the monotonic clock (last, and the last ten seconds); nothing
    // before the first echo.
    std::optional<NetRoundTrip::Summary> GetRoundTrip() const {
        return roundTrip.Get(NetRoundTrip::Clock::now());
    }
    // What crossed the connection so far.
    XNet::Traffic GetTraffic() const { return net ? net->GetTraffic() : XNet::Traffic{}; }
    // What the network simulator does to this connection; null when it does not cross one.
    const NetSimMonitor* NetSim() const { return netSim.get(); }
    void OpenDownloadUrl();
    bool IsConnectSuccess() const { return bConnectSuccess; }
    // The server accepted this client's version (the start-up scene moves on after it).
    bool IsNetVerChecked() const { return bNetVerChecked; }

    // The local player's state, made from the login reply; null before a login.
    RoleInfoData* PlayerData() const { return localRoleData.get(); }
    // Replaces the local player's state with one made from the login reply. False (logged by
    // RoleInfoData) when the reply cannot be turned into a state; the old state then stays.
    bool SetLocalRoleData(const gatemsg::LoginResponse& data);

    // Session recording and replay. The room scene tells the hub when it starts (its handlers
    // are registered) and ends; with a recorder (SessionRecorder::EngineState) the hub writes
    // the session's start data then, every frame it dispatches, and the local player's own
    // reports it sends. A replay hub's feed runs at the start of every tick and hands in the
    // frames that are due; OnRoomSceneStarted tells it when the room scene started.
    void RoomSceneStarted();
    void RoomSceneEnded();
    bool IsReplay() const { return replay; }
    void FeedReceived(Package pkg) { recvPackageQueue.Push(std::move(pkg)); }
    struct ReplayHooks {
        std::function<void()> BeforeDrain;
        std::function<void()> OnRoomSceneStarted;
    };
    void SetReplayHooks(ReplayHooks hooks) { replayHooks = std::move(hooks); }
    // Packages received (or fed) and not yet dispatched are dropped (a replay that restarts).
    void DropReceived();

    // The per-frame tick: drain the receive queue, then write the send queue, then look at the
    // replies the player waits for.
    void ClientTick();
    // Packages received and not yet dispatched (tests wait on it so a burst is dispatched in
    // one known frame).
    std::size_t ReceivedCount() const { return recvPackageQueue.Size(); }

    // Requests whose reply the player waits for: the start-up chain (version check,
    // registration, login, room list, room entry) and the in-room game data. Each has a reply
    // time-out, and a reply to one of them that cannot be read fails the connection.
    static bool IsAwaitedReply(std::int16_t cmd);
    // Seconds a sent awaited request may go without its reply (a build setting, 10 by default).
    double ReplyTimeout() const { return replyTimeout; }
    // The reply to `cmd` could not be read. For an awaited reply the connection is given up
    // (logged, the lost-connection box with the restart action); the caller still throws, so the
    // dispatcher logs what was wrong with it.
    void OnUnreadableReply(std::int16_t cmd);
    // Gives the connection up: logged with `reason`, the socket closed, and the lost-connection
    // box (once per hub) whose OK restarts.
    void FailConnection(const std::string& reason);

    // The hub's own command handlers.
    void OnConnect(const Package& pkg);
    void OnCheckVersion(const Package& pkg);
    void OnDisconnect(const Package& pkg);
    void PingFromServer(const Package& pkg);
    void OnGameCenterLogin(const Package& pkg);
    // The version query's reply: maintenance, a newer client, or where to connect.
    void OnRespose(const nlohmann::json& node);
    // Timed actions.
    void ConnectTimeOut();
    // The clock the network's time-outs run on (BuildSettings::WallClockTimeouts): seconds of
    // frame clock, or of wall clock since the engine started.
    double NetClockNow() const;
    void PingToServer();

    // The dispatcher; scenes and panels register their callbacks on it directly.
    CmdNotify cmdNotify;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowBox(const std::string& title, const std::string& text, std::function<void()> onOk);
    void ShowConnectionLost();
    // The connection failed or was lost: its queue goes, and the ping stops.
    void EndConnection();
    // The OK action of a failure box: the restart action, when one was handed in.
    std::function<void()> RestartAction() const { return screens.Restart; }

    std::string VersionVal;  // NOLINT(readability-identifier-naming): the design's name
    PackageQueue recvPackageQueue;  // before net: the transport fills it until it is gone
    std::vector<Package> sendPackageQueue;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<WebClient> webClient;
    std::shared_ptr<NetSimMonitor> netSim;  // before net: its socket keeps it up to date
    std::unique_ptr<XNet> net;
    std::unique_ptr<RoleInfoData> localRoleData;
    BuildSettings settings;
    HubScreens screens;
    // Awaited requests sent and not yet answered: command -> frame-clock time of its deadline.
    std::map<std::int16_t, double> awaitedReplies;
    double replyTimeout = 10.0;
    std::optional<double> connectDeadline;
    std::shared_ptr<SessionRecorder> recorder;
    ReplayHooks replayHooks;
    bool replay = false;
    bool inRoomScene = false;
    int roomId = 0;  // NetClockNow() at which a pending attempt is given up
    int idInRoom = -1;
    double pingTime = 0.0;  // frame clock of the last ping
    int netDelay = 0;
    NetStats stats;
    NetRoundTrip roundTrip;
    std::optional<std::int64_t> pingValue;   // the time field of the last ping
    std::optional<NetRoundTrip::Clock::time_point> pingWritten;  // when it went to the socket
    std::string newVerUrl;
    bool bConnectSuccess = false;
    bool bNetVerChecked = false;
    bool lostBoxShown = false;
    bool connectionEnded = false;
    bool discoveryStarted = false;
    bool pingStarted = false;
    // Unpaced frames (BuildSettings::WallClockTimeouts): the next ping is due at this wall time,
    // so a run of frames back to back still pings once a second, not once a frame-clock second.
    std::optional<double> nextWallPing;
};

}  // namespace sw
