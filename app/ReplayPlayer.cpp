#include "app/ReplayPlayer.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "app/IslandScene.h"
#include "config/Global.h"
#include "frontend/FrontendScenes.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Keyboard.h"
#include "screens/MsgBoxManager.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sw {

namespace {

// A frame handed in when its time is within this of the playback clock: the recorded times and
// the playback clock are sums of the same frame lengths, equal but for rounding.
constexpr double DueSlack = 1e-6;
// The window's keys: pause, slower, faster, back and on by SeekKeyStep, from the start again.
constexpr double SeekKeyStep = 10.0;

std::string SecondsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

}  // namespace

std::optional<ReplayPlayer> ReplayPlayer::Prepare(SessionRecording recording, std::uint64_t tablesHash,
                                                  std::string& error, std::size_t number) {
    ReplayPlayer player;
    const auto& records = recording.Records;
    const auto isStart = [](const SessionRecordEntry& r) { return r.Kind == ERecordKind::SessionStart; };
    const auto held = static_cast<std::size_t>(std::count_if(records.begin(), records.end(), isStart));
    if (held == 0) {
        error = "the recording holds no room session (" + std::to_string(records.size()) + " records)";
        return std::nullopt;
    }
    if (number < 1 || number > held) {
        error = "the recording holds " + std::to_string(held) + " room session(s); there is no session " +
                std::to_string(number);
        return std::nullopt;
    }
    auto session = std::find_if(records.begin(), records.end(), isStart);
    for (std::size_t k = 1; k < number; ++k) {
        session = std::find_if(std::next(session), records.end(), isStart);
    }
    const SessionStartData& start = *session->Start;
    if (start.TablesHash != tablesHash) {
        error = "the recording's session at byte " + std::to_string(session->Offset) +
                " was played with other tables (content hash " + Hex(start.TablesHash) + ", these are " +
                Hex(tablesHash) + ")";
        return std::nullopt;
    }
    gatemsg::RoleData state;
    if (!state.ParseFromString(start.PlayerState)) {
        error = "at byte " + std::to_string(session->Offset) + ": the session start's player state does not parse";
        return std::nullopt;
    }
    if (!pbcomm::EGameType_IsValid(start.GameType)) {
        error = "at byte " + std::to_string(session->Offset) + ": the session start names game type " +
                std::to_string(start.GameType) + ", which these tables do not know";
        return std::nullopt;
    }
    player.start = start;
    player.startTime = session->Time;
    player.first = static_cast<std::size_t>(session - records.begin()) + 1;
    player.end = player.first;
    while (player.end < records.size() && records[player.end].Kind != ERecordKind::SessionStart &&
           records[player.end].Kind != ERecordKind::SessionEnd)
        ++player.end;
    const double last = player.end < records.size() ? records[player.end].Time
                        : player.end > player.first ? records[player.end - 1].Time
                                                    : player.startTime;
    player.duration = last - player.startTime;
    player.next = player.first;
    player.recording = std::move(recording);
    return player;
}

void ReplayPlayer::Install(Engine& engine) {
    owner = &engine;
    SceneManager& scenes = engine.GetScenes();
    scenes.RegisterScene(StartScene, [this](Engine& e) { BuildStart(e); });
    scenes.RegisterScene(std::string(IslandScene::Name), [this](Engine& e) { BuildIsland(e); });
    engine.AddSystem(EFramePhase::Input, "ReplayKeys", [this, &engine] { HandKeys(engine); });
}

void ReplayPlayer::BuildStart(Engine& engine) {
    MsgBoxManager::Instance(engine);
    if (Client::Instance() == nullptr) {
        // A box's OK starts the session over instead of restarting a connection there is none of.
        HubScreens screens = FrontendScenes::HubScreensFor(engine);
        screens.Restart = [this] { Seek(0.0); };
        Client& hub = Client::CreateReplay(engine.GetWorld(), std::move(screens));
        hub.SetReplayHooks({[this, &engine] { Feed(engine); }, [this, &engine] { OnSceneStarted(engine); }});
    }
    FrontendScenes::Switch(engine, IslandScene::Name);
}

void ReplayPlayer::BuildIsland(Engine& engine) {
    // The player as the session began: every restart of the scene starts from the same state.
    if (Client* hub = Client::Instance()) {
        hub->DropReceived();
        gatemsg::LoginResponse login;
        login.set_state(true);
        login.mutable_roleinfo()->ParseFromString(start.PlayerState);
        if (!hub->SetLocalRoleData(login)) Log::Error("replay: the recorded player state builds no player");
        hub->SetLocalRole(start.LocalEntity);
        hub->SetRoom(start.Room);
    }
    Global::SetCurGameType(static_cast<pbcomm::EGameType>(start.GameType));
    playing = false;
    next = first;
    fed = 0;
    clock = 0.0;
    endLogged = false;
    IslandScene::Build(engine);
}

void ReplayPlayer::OnSceneStarted(Engine& engine) {
    playing = true;
    clock = 0.0;
    lastFrameTime = engine.GetTime().TimeSinceStart();
    next = first;
    Log::Info("replay: room " + std::to_string(start.Room) + ", local role " + std::to_string(start.LocalEntity) +
              ", " + SecondsText(duration) + " s");
}

void ReplayPlayer::SetSpeed(double value) { speed = std::clamp(value, MinSpeed, MaxSpeed); }

void ReplayPlayer::Seek(double seconds) {
    seekTarget = std::clamp(seconds, 0.0, duration);
    playing = false;
    Log::Info("replay: seek to " + SecondsText(*seekTarget) + " s");
    // The scene starts over at the end of this frame; OnSceneStarted then plays up to the point.
    if (owner) FrontendScenes::Switch(*owner, IslandScene::Name);
}

void ReplayPlayer::Feed(Engine& engine) {
    if (!playing) return;
    Client* hub = Client::Instance();
    if (hub == nullptr) return;
    const double now = engine.GetTime().TimeSinceStart();
    const double frame = now - lastFrameTime;
    lastFrameTime = now;
    if (seekTarget) {
        clock = std::min(*seekTarget, clock + std::max(frame, seekStep));
        if (clock >= *seekTarget) {
            seekTarget.reset();
            Log::Info("replay: at " + SecondsText(clock) + " s");
        }
    } else if (!paused) {
        clock += frame * speed;
    }
    const auto& records = recording.Records;
    while (next < end && records[next].Time - startTime <= clock + DueSlack) FeedRecord(*hub, records[next++]);
    if (Ended() && !endLogged) {
        endLogged = true;
        Log::Info("replay: the session's end at " + SecondsText(duration) + " s is reached");
    }
}

void ReplayPlayer::FeedRecord(Client& hub, const SessionRecordEntry& record) {
    const auto cmd = static_cast<protocol::EClientMsg>(record.Cmd);
    if (record.Kind == ERecordKind::Received) {
        hub.FeedReceived(Package(cmd, record.Payload));
        ++fed;
        return;
    }
    if (record.Kind != ERecordKind::Sent || cmd != protocol::ReqOperate) return;
    // The local player's own movement, the prop shown in hand and the operate and attack
    // animations, as the server relays them to the others (the relayed messages are the sent
    // ones field for field): the local role then moves and acts as it did. Other requests are
    // answered by frames the recording holds.
    protocol::OpPack pack;
    if (!pack.ParseFromArray(record.Payload.data(), static_cast<int>(record.Payload.size()))) return;
    switch (pack.optype()) {
        case protocol::Move:
        case protocol::StopMove:
        case protocol::ShowHandProp:
        case protocol::OperateAnime:
        case protocol::AttackAnime:
            break;
        default:
            return;
    }
    pack.set_oprole(start.LocalEntity);
    const std::string bytes = pack.SerializeAsString();
    hub.FeedReceived(Package(protocol::ReqOperate, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    ++fed;
}

void ReplayPlayer::HandKeys(Engine& engine) {
    const Keyboard& keys = Keyboard::Of(engine);
    if (keys.GetKeyDown("P")) {
        paused = !paused;
        Log::Info(paused ? "replay: paused" : "replay: playing");
    }
    if (keys.GetKeyDown("-")) SetSpeed(speed / 2);
    if (keys.GetKeyDown("=")) SetSpeed(speed * 2);
    if (keys.GetKeyDown("-") || keys.GetKeyDown("=")) Log::Info("replay: speed x" + SecondsText(speed));
    if (keys.GetKeyDown(",")) Seek(clock - SeekKeyStep);
    if (keys.GetKeyDown(".")) Seek(clock + SeekKeyStep);
    if (keys.GetKeyDown("R")) Seek(0.0);
}

}  // namespace sw
