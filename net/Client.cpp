#include "net/Client.h"

#include "config/Global.h"
#include "net/BuildSettings.h"
#include "net/WebReply.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/device/Device.h"

#include "Protocol.pb.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace sw {

namespace {

constexpr const char* NetErrorTitle = "网络异常";
constexpr const char* NoticeTitle = "提示";
constexpr const char* LostText = "与服务器断开连接,尝试重启客户端";
constexpr const char* ConnectFailedText = "网络链接失败,尝试重新连接";
constexpr const char* OldVersionTitle = "版本过低";
constexpr const char* NewVersionText = "已有更新版本,去下载最新版本";
constexpr const char* VersionRefusedText = "客户端版本过低,请下载最新的客户端";
constexpr const char* BadServerText = "服务器地址错误,请尝试重启游戏";

// A key of the reply that is present and says something: a non-empty string, or any other
// non-null value.
bool HasValue(const nlohmann::json& node, const char* key) {
    auto found = node.find(key);
    if (found == node.end() || found->is_null()) return false;
    return !found->is_string() || !found->get_ref<const std::string&>().empty();
}

std::string TextOf(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The port as a number or as a string of decimal digits, within 1..65535.
std::optional<int> PortOf(const nlohmann::json& node) {
    auto found = node.find("port");
    if (found == node.end()) return std::nullopt;
    if (found->is_number_integer()) {
        auto value = found->get<long long>();
        if (value < 1 || value > 65535) return std::nullopt;
        return static_cast<int>(value);
    }
    if (!found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

std::string SecondsText(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

Client* LiveIn(const EngineServices& services) {
    const auto* state = services.Find<Client::EngineState>();
    return state ? state->Live : nullptr;
}

}  // namespace

std::string Client::Version() {
    const auto* state = Engine::CurrentServices().Find<EngineState>();
    return state ? state->Version : EngineState{}.Version;
}

Client* Client::Instance() { return LiveIn(Engine::CurrentServices()); }

Client* Client::Instance(Engine& engine) { return LiveIn(engine.Services()); }

Client& Client::Create(World& world, BuildSettings settings, HubScreens screens) {
    // The object wakes only once active: the hub has its settings and screens before Awake.
    GameObject& object = world.CreateGameObject(ObjectName);
    object.SetActive(false);
    Client& hub = object.AddComponent<Client>();
    hub.settings = std::move(settings);
    hub.screens = std::move(screens);
    object.SetActive(true);
    return hub;
}

Client& Client::CreateReplay(World& world, HubScreens screens) {
    GameObject& object = world.CreateGameObject(ObjectName);
    object.SetActive(false);
    Client& hub = object.AddComponent<Client>();
    hub.replay = true;
    hub.screens = std::move(screens);
    object.SetActive(true);
    return hub;
}

void Client::Awake() {
    VersionVal = settings.VersionVal;
    replyTimeout = settings.ReplyTimeout;
    newVerUrl = settings.DownloadPage;
    EngineState& state = GetEngine().Services().Get<EngineState>();
    state.Version = VersionVal;
    DontDestroyOnLoad(&GetGameObject());
    state.Live = this;
    idInRoom = -1;

    cmdNotify.RegisterCallBack(protocol::Ping, [this](const Package& pkg) { PingFromServer(pkg); });
    cmdNotify.RegisterCallBack(protocol::Connect, [this](const Package& pkg) { OnConnect(pkg); });
    cmdNotify.RegisterCallBack(protocol::CheckVersion, [this](const Package& pkg) { OnCheckVersion(pkg); });
    cmdNotify.RegisterCallBack(protocol::Disconnect, [this](const Package& pkg) { OnDisconnect(pkg); });
    cmdNotify.RegisterCallBack(protocol::GameCenterLogin, [this](const Package& pkg) { OnGameCenterLogin(pkg); });

    if (settings.NetSim) {
        netSim = std::make_shared<NetSimMonitor>(*settings.NetSim);
        Log::Info("net-sim: " + settings.NetSim->Describe());
        net = std::make_unique<XNet>(recvPackageQueue, CreateNetSimTcpSocket(netSim));
    } else {
        net = std::make_unique<XNet>(recvPackageQueue);
    }
    http = std::make_unique<HttpClient>();
    webClient = std::make_unique<WebClient>(*http, state.Version, settings.WebServiceBase);
    webClient->SetScreens(screens);
    // A replay records nothing: what it dispatches is in its file already.
    if (const auto* recording = GetEngine().Services().Find<SessionRecorder::EngineState>(); recording && !replay)
        recorder = recording->Live;
}

void Client::OnEnable() {
    if (discoveryStarted || replay) return;
    discoveryStarted = true;
    webClient->GetServer([this](const nlohmann::json& node) { OnRespose(node); });
}

void Client::Update() {
    http->Poll();
    webClient->Update();
    ClientTick();
}

void Client::OnDestroy() {
    net->DisConnect();
    if (recorder) recorder->Flush();
    auto* state = GetEngine().Services().Find<EngineState>();
    if (state && state->Live == this) state->Live = nullptr;
}

bool Client::IsAwaitedReply(std::int16_t cmd) {
    switch (cmd) {
        case protocol::CheckVersion:
        case protocol::ReqRegister:
        case protocol::ReqLogin:
        case protocol::ReqRoomInfos:
        case protocol::IntoRoom:
        case protocol::ReqGameData:
            return true;
        default:
            return false;
    }
}

double Client::NetClockNow() const {
    return settings.WallClockTimeouts ? GetTime().RealTimeSinceStartup() : GetTime().TimeSinceStart();
}

void Client::ClientTick() {
    const double now = GetTime().TimeSinceStart();
    const double netNow = NetClockNow();
    if (replayHooks.BeforeDrain) replayHooks.BeforeDrain();
    while (auto pkg = recvPackageQueue.TryPop()) {
        stats.CountIn(now, Package::SendHeaderSize + pkg->GetData().size());
        // The transport's own notices are not the server's frames.
        if (recorder && pkg->GetCmd() != protocol::Connect && pkg->GetCmd() != protocol::Disconnect)
            recorder->Received(now, pkg->GetCmd(), pkg->GetData());
        awaitedReplies.erase(pkg->GetCmd());
        cmdNotify.DoCallBack(&*pkg);
        if (!IsAlive()) return;  // a callback restarted: this hub is gone, the new one takes over
    }
    if (nextWallPing && netNow >= *nextWallPing) {
        nextWallPing = netNow + pingRate;
        PingToServer();
    }
    if (net->IsConnected()) {
        std::vector<Package> outgoing;
        outgoing.swap(sendPackageQueue);
        for (const Package& pkg : outgoing) {
            if (pkg.GetCmd() == protocol::Ping) pingWritten = NetRoundTrip::Clock::now();
            std::vector<std::uint8_t> frame = Package::BuildSendPackage(pkg);
            stats.CountOut(now, frame.size());
            net->Send(std::move(frame));
        }
    }
    // After the queue was drained, so the attempt's outcome (Connect 0) is dispatched next frame.
    if (connectDeadline && netNow >= *connectDeadline) {
        connectDeadline.reset();
        ConnectTimeOut();
    }
    // A request that is never answered would leave the player waiting on nothing.
    for (const auto& [cmd, deadline] : awaitedReplies) {
        if (netNow < deadline) continue;
        const std::string missing = CmdNotify::CommandName(cmd);
        FailConnection("no reply to " + missing + " within " + SecondsText(replyTimeout) + " s");  // clears the map
        return;
    }
}

void Client::Send(Package pkg) {
    if (replay) return;  // nobody to send to; the recording holds the answers
    // The server does not echo the local player's own reports; a replay needs them to move
    // the role as it moved.
    if (recorder && inRoomScene && pkg.GetCmd() == protocol::ReqOperate && !connectionEnded)
        recorder->Sent(GetTime().TimeSinceStart(), pkg.GetCmd(), pkg.GetData());
    if (bConnectSuccess && !net->IsConnected()) {
        bConnectSuccess = false;
        EndConnection();
        ShowConnectionLost();
    }
    // Nothing reconnects this hub (a restart makes a new one): a package sent after the loss
    // would only wait forever, and the repeating ping would add one every second.
    if (connectionEnded) return;
    // The earliest unanswered request of a kind sets the deadline.
    if (IsAwaitedReply(pkg.GetCmd())) {
        awaitedReplies.emplace(pkg.GetCmd(), NetClockNow() + replyTimeout);
    }
    sendPackageQueue.push_back(std::move(pkg));
}

void Client::RoomSceneStarted() {
    inRoomScene = true;
    if (recorder) {
        SessionStartData start;
        start.LocalEntity = idInRoom;
        start.Room = roomId;
        start.GameType = static_cast<std::int32_t>(Global::CurGameType());
        start.TablesHash = Global::Instance().ContentHash();
        if (localRoleData) start.PlayerState = localRoleData->Snapshot().SerializeAsString();
        recorder->SessionStart(GetTime().TimeSinceStart(), start);
    }
    if (replayHooks.OnRoomSceneStarted) replayHooks.OnRoomSceneStarted();
}

void Client::RoomSceneEnded() {
    if (!inRoomScene) return;
    inRoomScene = false;
    if (recorder) recorder->SessionEnd(GetTime().TimeSinceStart());
}

void Client::DropReceived() {
    while (recvPackageQueue.TryPop()) {
    }
}

void Client::EndConnection() {
    connectionEnded = true;
    sendPackageQueue.clear();
    awaitedReplies.clear();
    CancelInvoke("PingToServer");
    nextWallPing.reset();
}

void Client::OnUnreadableReply(std::int16_t cmd) {
    if (!IsAwaitedReply(cmd)) return;
    FailConnection("the reply to " + CmdNotify::CommandName(cmd) + " cannot be read");
}

void Client::FailConnection(const std::string& reason) {
    Log::Error(reason + "; the connection is given up");
    bConnectSuccess = false;
    EndConnection();
    net->DisConnect();
    ShowConnectionLost();
}

void Client::OnRespose(const nlohmann::json& node) {
    if (HasValue(node, "maintain")) {
        ShowBox(NoticeTitle, TextOf(node["maintain"]), {});
        return;
    }
    if (HasValue(node, "newver")) {
        // The decoded string, not its JSON text: quotes and escapes are not part of the address.
        newVerUrl = TextOf(node["newver"]);
        ShowBox(OldVersionTitle, NewVersionText, [this] { OpenDownloadUrl(); });
        return;
    }
    auto server = node.find("server");
    std::optional<int> port = PortOf(node);
    if (server == node.end() || !server->is_string() || server->get_ref<const std::string&>().empty() || !port) {
        Log::Error("OnRespose: the version reply names no usable server and port: " + node.dump());
        ShowBox(NoticeTitle, BadServerText, RestartAction());
        return;
    }
    net->Connect(server->get<std::string>(), *port);
    connectDeadline = NetClockNow() + XNet::ConnectTimeOut;
}

void Client::ConnectTimeOut() { net->OnConnectTimeOut(); }

void Client::OpenDownloadUrl() {
    std::string_view url = newVerUrl;
    std::size_t first = url.find_first_not_of(' ');
    url = first == std::string_view::npos ? std::string_view() : url.substr(first, url.find_last_not_of(' ') - first + 1);
    // Only web addresses reach the browser: anything else could start another program. Blanks
    // and control characters have no place in an address.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
    if (!clean || (!url.starts_with("http://") && !url.starts_with("https://"))) {
        Log::Error("OpenDownloadUrl: not an http or https address, not opened: " + LogSafe(url));
        return;
    }
    Device::OpenUrl(std::string(url));
}

void Client::OnConnect(const Package& pkg) {
    if (pkg.GetData().size() == 1 && pkg.GetData()[0] == 1) {
        bConnectSuccess = true;
        gatemsg::RequestCheckVersion request;
        request.set_version(GetEngine().Services().Get<EngineState>().Version);
        if (auto check = Package::FromMessage(protocol::CheckVersion, request)) Send(std::move(*check));
        return;
    }
    EndConnection();
    ShowBox(NetErrorTitle, ConnectFailedText, RestartAction());
}

void Client::OnCheckVersion(const Package& pkg) {
    gatemsg::CheckViersionRes reply;
    if (!reply.ParseFromArray(pkg.GetData().data(), static_cast<int>(pkg.GetData().size()))) {
        OnUnreadableReply(pkg.GetCmd());
        throw std::runtime_error("payload is not a " + reply.GetTypeName());
    }
    if (reply.ischeck()) {
        if (!pingStarted) {
            pingStarted = true;
            if (settings.WallClockTimeouts) {
                nextWallPing = NetClockNow();
            } else {
                InvokeRepeating("PingToServer", [this] { PingToServer(); }, 0.0, pingRate);
            }
        }
        bNetVerChecked = true;
        return;
    }
    ShowBox(NoticeTitle, VersionRefusedText, [this] { OpenDownloadUrl(); });
}

void Client::OnDisconnect(const Package&) {
    bConnectSuccess = false;
    EndConnection();
    ShowConnectionLost();
}

void Client::PingToServer() {
    pingTime = GetTime().TimeSinceStart();
    protocol::PingPong ping;
    ping.set_time(Device::WallClockMs() % 1000);
    pingValue = ping.time();
    pingWritten.reset();
    if (auto pkg = Package::FromMessage(protocol::Ping, ping)) Send(std::move(*pkg));
}

void Client::PingFromServer(const Package& pkg) {
    // A replay sent no ping: the recorded echoes measure nothing of this run.
    if (replay) return;
    // Only the echo of the last ping written counts for the round trip: an older echo, or one
    // that does not parse, would pair the wrong send time with this arrival.
    protocol::PingPong pong;
    if (pingWritten && pingValue &&
        pong.ParseFromArray(pkg.GetData().data(), static_cast<int>(pkg.GetData().size())) &&
        pong.time() == *pingValue && pkg.ReceivedAt() >= *pingWritten) {
        roundTrip.Add(pkg.ReceivedAt(), pkg.ReceivedAt() - *pingWritten);
        pingWritten.reset();
    }
    // Truncated to whole milliseconds; the small allowance keeps an exact 0.12 s of frame clock
    // from reading as 119 ms through float rounding.
    netDelay = static_cast<int>(std::floor((GetTime().TimeSinceStart() - pingTime) * 1000.0 + 1e-3));
}

void Client::OnGameCenterLogin(const Package&) {}

bool Client::SetLocalRoleData(const gatemsg::LoginResponse& data) {
    auto created = RoleInfoData::Create(data.roleinfo(), data.mails());
    if (!created) return false;
    localRoleData = std::move(created);
    return true;
}

void Client::ShowBox(const std::string& title, const std::string& text, std::function<void()> onOk) {
    Log::Info("MsgBox " + title + ": " + text);
    if (!screens.ShowBox) {
        Log::Error("MsgBox " + title + ": no screen to show it");
        return;
    }
    screens.ShowBox(title, text, std::move(onOk));
}

void Client::ShowConnectionLost() {
    if (lostBoxShown) return;
    lostBoxShown = true;
    ShowBox(NetErrorTitle, LostText, RestartAction());
}

}  // namespace sw
