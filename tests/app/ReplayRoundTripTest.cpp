// Record and replay end to end: the autoplay plays a seeded room of the integrated server with
// a recorder on, taking the driver's world and player answers every two seconds in the room;
// then the recording is replayed headless, without a server, and at the same moments of the
// session the replay's answers must show the same entities, at the same places (within a small
// tolerance: the local role is moved by its reports in the replay), and the same bag.
#include "app/App.h"
#include "app/Autoplay.h"
#include "app/ContentPack.h"
#include "app/IntegratedServer.h"
#include "app/ReplayPlayer.h"
#include "app/driver/Driver.h"
#include "app/driver/GameQueries.h"
#include "app/driver/IslandWorldView.h"
#include "config/Global.h"
#include "net/BuildSettings.h"
#include "net/SessionRecord.h"
#include "net/SessionRecorder.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/store/Profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <variant>

namespace sw {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Mark {
    double Time = 0;  // frame clock of the live run
    Json World, Player;
};

fs::path FreshDir(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path() /
                         ("sw-replay-" + tag + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    return dir;
}

// A request between frames, as the driver's loop makes it: in its engine's scope.
Json Ask(Engine& engine, Driver& driver, const char* op) {
    Engine::Scope scope(engine);
    return driver.Handle(std::string(R"({"id":1,"op":")") + op + "\"}");
}

std::map<int, Json> EntitiesById(const Json& world) {
    std::map<int, Json> out;
    for (const Json& entity : world["entities"]) out[entity["id"].get<int>()] = entity;
    return out;
}

std::map<int, int> Bag(const Json& player) {
    std::map<int, int> out;
    if (player["player"].is_null()) return out;
    for (const Json& item : player["player"]["bag"]) out[item["type"].get<int>()] = item["count"].get<int>();
    return out;
}

class ReplayRoundTripTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        for (const fs::path& dir : dirs) fs::remove_all(dir, ec);
    }

    fs::path Dir(const std::string& tag) { return dirs.emplace_back(FreshDir(tag)); }

    // Plays the tour against the integrated server with a recorder; the marks taken in the room.
    std::vector<Mark> PlayLive(const fs::path& file) {
        const fs::path profile = Dir("live");
        std::vector<Mark> marks;
        IntegratedServer server;
        {
            auto engine = std::make_unique<Engine>();
            {
                Engine::Scope scope(*engine);
                Profile::Select(profile);
            }
            EXPECT_FALSE(ContentPack::Check(engine->GetResources()));
            App::RegisterFacilities(*engine);
            EXPECT_FALSE(server.Start(profile, engine->GetResources().Root(), 1));
            BuildSettingsOverrides overrides;
            overrides.WebServiceBase = server.WebServiceBase();
            overrides.DefaultGateAddress = server.GateAddress();
            const BuildSettings settings = BuildSettings::Load(overrides, std::nullopt, profile);
            std::string error;
            std::shared_ptr<SessionRecorder> recorder = SessionRecorder::Open(file, settings.VersionVal, error);
            EXPECT_TRUE(recorder) << error;
            engine->Services().Get<SessionRecorder::EngineState>().Live = recorder;
            App::RegisterScenes(*engine, settings);
            engine->GetScenes().LoadScene(App::StartScene);

            HeadlessRunner runner(*engine, HeadlessRunner::DefaultFrameDt, true);
            Driver driver(*engine, runner);
            IslandWorldView island(engine->GetWorld());
            AddGameQueries(driver, [&island] { return island.Current(); });
            std::ostringstream said;
            Autoplay player(*engine, said, 120.0, 16.0);
            while (!engine->IsQuitRequested() && !player.Finished() && player.FailureSummary().empty()) {
                runner.Step(1);
                if (engine->GetTime().FrameCount() % 120 != 0) continue;
                Json world = Ask(*engine, driver, "world");
                if (world["localRole"].is_null()) continue;
                marks.push_back({engine->GetTime().TimeSinceStart(), std::move(world), Ask(*engine, driver, "player")});
            }
            EXPECT_TRUE(player.Finished()) << said.str() << player.FailureSummary();
        }
        server.Stop();
        return marks;
    }

    std::vector<fs::path> dirs;
};

TEST_F(ReplayRoundTripTest, AReplayShowsWhatTheLiveRunSawAtTheSameMoments) {
    const fs::path file = Dir("file") / "session.swrec";
    const std::vector<Mark> marks = PlayLive(file);
    ASSERT_GE(marks.size(), 4u);

    auto loaded = SessionRecord::Load(file.string());
    ASSERT_TRUE(std::holds_alternative<SessionRecording>(loaded)) << std::get<SessionRecordError>(loaded).Text();
    const SessionRecording& recording = std::get<SessionRecording>(loaded);
    double sessionStart = -1, sessionEnd = -1;
    for (const SessionRecordEntry& record : recording.Records) {
        if (record.Kind == ERecordKind::SessionStart && sessionStart < 0) sessionStart = record.Time;
        if (record.Kind == ERecordKind::SessionEnd && sessionEnd < 0) sessionEnd = record.Time;
    }
    ASSERT_GE(sessionStart, 0);
    ASSERT_GT(sessionEnd, sessionStart);

    std::string error;
    auto prepared = ReplayPlayer::Prepare(recording, Global::Instance().ContentHash(), error);
    ASSERT_TRUE(prepared) << error;
    ReplayPlayer replay = std::move(*prepared);
    EXPECT_NEAR(replay.Duration(), sessionEnd - sessionStart, 1e-9);

    const fs::path profile = Dir("replay");
    auto engine = std::make_unique<Engine>();
    {
        Engine::Scope scope(*engine);
        Profile::Select(profile);
    }
    App::RegisterFacilities(*engine);
    App::RegisterScenes(*engine, BuildSettings{});
    replay.Install(*engine);
    engine->GetScenes().LoadScene(ReplayPlayer::StartScene);
    HeadlessRunner runner(*engine, HeadlessRunner::DefaultFrameDt, false);
    Driver driver(*engine, runner);
    IslandWorldView island(engine->GetWorld());
    AddGameQueries(driver, [&island] { return island.Current(); });

    std::size_t compared = 0;
    for (const Mark& mark : marks) {
        const double at = mark.Time - sessionStart;
        if (at < 2.0 || mark.Time > sessionEnd) continue;  // the arrivals of the room's first moments settle
        ASSERT_TRUE(runner.StepUntil([&] { return replay.Position() >= at - 1e-6; }, 600.0)) << at;
        ASSERT_NEAR(replay.Position(), at, 1e-6);
        SCOPED_TRACE("at " + std::to_string(at) + " s of the session");
        const Json world = Ask(*engine, driver, "world");
        EXPECT_EQ(world["localRole"], mark.World["localRole"]);
        const auto live = EntitiesById(mark.World);
        const auto seen = EntitiesById(world);
        std::vector<int> liveIds, seenIds;
        for (const auto& [id, entity] : live) liveIds.push_back(id);
        for (const auto& [id, entity] : seen) seenIds.push_back(id);
        EXPECT_EQ(seenIds, liveIds);
        for (const auto& [id, entity] : live) {
            auto other = seen.find(id);
            if (other == seen.end()) continue;
            const Json& a = entity["position"];
            const Json& b = other->second["position"];
            const double dx = a[0].get<double>() - b[0].get<double>();
            const double dz = a[2].get<double>() - b[2].get<double>();
            EXPECT_LT(std::hypot(dx, dz), 1.0) << "entity " << id << " live " << a << " replayed " << b;
            EXPECT_EQ(other->second["dead"], entity["dead"]) << "entity " << id;
        }
        EXPECT_EQ(Bag(Ask(*engine, driver, "player")), Bag(mark.Player));
        ++compared;
    }
    EXPECT_GE(compared, 3u);

    // A seek starts the scene over and plays up to the point: the same place as played there.
    const Mark& back = marks[marks.size() / 2];
    const double backAt = back.Time - sessionStart;
    if (backAt >= 2.0 && back.Time <= sessionEnd) {
        replay.Seek(backAt);
        ASSERT_TRUE(runner.StepUntil([&] { return !replay.Seeking(); }, 600.0));
        EXPECT_NEAR(replay.Position(), backAt, 1e-6);
        const Json world = Ask(*engine, driver, "world");
        std::vector<int> liveIds, seenIds;
        for (const auto& [id, entity] : EntitiesById(back.World)) liveIds.push_back(id);
        for (const auto& [id, entity] : EntitiesById(world)) seenIds.push_back(id);
        EXPECT_EQ(seenIds, liveIds);
        EXPECT_EQ(Bag(Ask(*engine, driver, "player")), Bag(back.Player));
    }
}

// A small recording made by hand: the game data at 0.05 s, a wolf arriving at 1 s, the wolf gone
// at 3 s, the session's end at 4 s.
SessionRecording HandMade(std::uint64_t tablesHash) {
    SessionRecording recording;
    recording.FormatVersion = SessionRecord::FormatVersion;
    auto received = [&](double time, protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
        SessionRecordEntry entry;
        entry.Time = time;
        entry.Cmd = static_cast<std::int16_t>(cmd);
        const std::string bytes = message.SerializeAsString();
        entry.Payload.assign(bytes.begin(), bytes.end());
        recording.Records.push_back(std::move(entry));
    };
    gatemsg::RoleData player;
    player.set_playername("replayed");
    player.set_curblood(100);
    player.set_hunger(100);
    player.set_thirst(100);
    SessionRecordEntry start;
    start.Kind = ERecordKind::SessionStart;
    start.Time = 10.0;
    start.Start = SessionStartData{5, 1, 1, tablesHash, player.SerializeAsString()};
    recording.Records.push_back(start);
    protocol::GameDataResp data;
    data.mutable_roledata()->set_id(5);
    data.mutable_roledata()->set_resname("role");
    data.mutable_roledata()->set_posx(128);
    data.mutable_roledata()->set_posy(128);
    data.mutable_roledata()->set_speed(5);
    received(10.05, protocol::ReqGameData, data);
    auto area = [&](double time, bool arrive) {
        protocol::EntityDataList list;
        if (arrive) {
            protocol::EntityData& wolf = *list.add_list();
            wolf.set_id(77);
            wolf.set_resname("wolf");
            wolf.set_posx(130);
            wolf.set_posy(130);
            wolf.set_speed(4);
        } else {
            list.add_removedlist(77);
        }
        protocol::GameEventPackage event;
        event.set_eventtype(protocol::EvtUpdateAOIEntitys);
        event.set_data(list.SerializeAsString());
        received(time, protocol::GameEvent, event);
    };
    area(11.0, true);
    area(13.0, false);
    SessionRecordEntry end;
    end.Kind = ERecordKind::SessionEnd;
    end.Time = 14.0;
    recording.Records.push_back(end);
    return recording;
}

TEST(ReplayPlayerTest, FramesComeAtTheirTimesAndPauseSpeedAndSeekMoveTheClock) {
    const std::uint64_t hash = Global::Instance().ContentHash();
    std::string error;
    auto prepared = ReplayPlayer::Prepare(HandMade(hash), hash, error);
    ASSERT_TRUE(prepared) << error;
    ReplayPlayer replay = std::move(*prepared);
    EXPECT_DOUBLE_EQ(replay.Duration(), 4.0);

    const fs::path profile = FreshDir("hand");
    auto engine = std::make_unique<Engine>();
    {
        Engine::Scope scope(*engine);
        Profile::Select(profile);
    }
    App::RegisterFacilities(*engine);
    App::RegisterScenes(*engine, BuildSettings{});
    replay.Install(*engine);
    engine->GetScenes().LoadScene(ReplayPlayer::StartScene);
    HeadlessRunner runner(*engine, 0.05, false);
    Driver driver(*engine, runner);
    IslandWorldView island(engine->GetWorld());
    AddGameQueries(driver, [&island] { return island.Current(); });
    auto hasWolf = [&] { return EntitiesById(Ask(*engine, driver, "world")).contains(77); };
    auto at = [&](double seconds) { return runner.StepUntil([&] { return replay.Position() >= seconds - 1e-9; }, 60); };

    ASSERT_TRUE(at(0.95));
    EXPECT_EQ(Ask(*engine, driver, "world")["localRole"], 5);
    EXPECT_FALSE(hasWolf()) << "the wolf came before its time";
    ASSERT_TRUE(at(1.1));
    EXPECT_TRUE(hasWolf());
    // Paused, frames go on and the clock stands.
    replay.SetPaused(true);
    runner.Step(40);
    EXPECT_NEAR(replay.Position(), 1.1, 1e-9);
    replay.SetPaused(false);
    // At twice the speed a frame of 0.05 s plays 0.1 s of the recording.
    replay.SetSpeed(2.0);
    runner.Step(10);
    EXPECT_NEAR(replay.Position(), 2.1, 1e-9);
    replay.SetSpeed(100);
    EXPECT_EQ(replay.Speed(), ReplayPlayer::MaxSpeed);
    replay.SetSpeed(1.0);
    ASSERT_TRUE(at(3.1));
    EXPECT_FALSE(hasWolf()) << "the removal at 3 s was not played";
    // Back to 1.5 s: the scene starts over, the wolf is there again and the removal is to come.
    replay.Seek(1.5);
    ASSERT_TRUE(runner.StepUntil([&] { return !replay.Seeking(); }, 60));
    EXPECT_NEAR(replay.Position(), 1.5, 1e-9);
    EXPECT_TRUE(hasWolf());
    EXPECT_EQ(replay.Fed(), 2u);
    // Past the end it stops at the end.
    replay.Seek(99);
    ASSERT_TRUE(runner.StepUntil([&] { return !replay.Seeking(); }, 60));
    EXPECT_NEAR(replay.Position(), 4.0, 1e-9);
    EXPECT_TRUE(replay.Ended());
    EXPECT_FALSE(hasWolf());
    engine.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
}

// A recording of two room sessions (the player left and entered again): each is played by its
// number, with its own start and length; a number past them is refused with how many there are.
TEST(ReplayPlayerTest, EachRoomSessionOfARecordingIsPlayedByItsNumber) {
    const std::uint64_t hash = Global::Instance().ContentHash();
    SessionRecording both = HandMade(hash);
    SessionRecording second = HandMade(hash);
    for (SessionRecordEntry& entry : second.Records) entry.Time += 20.0;  // 30 s to 34 s
    second.Records.pop_back();                                              // cut at its last frame
    second.Records[0].Start->Room = 2;
    both.Records.insert(both.Records.end(), second.Records.begin(), second.Records.end());

    std::string error;
    auto first = ReplayPlayer::Prepare(both, hash, error);
    ASSERT_TRUE(first) << error;
    EXPECT_DOUBLE_EQ(first->Duration(), 4.0);
    auto other = ReplayPlayer::Prepare(both, hash, error, 2);
    ASSERT_TRUE(other) << error;
    EXPECT_DOUBLE_EQ(other->Duration(), 3.0) << "from its start to its last frame";
    EXPECT_FALSE(ReplayPlayer::Prepare(both, hash, error, 3));
    EXPECT_NE(error.find("holds 2 room session(s); there is no session 3"), std::string::npos) << error;
}

TEST(ReplayPlayerTest, ARecordingItCannotPlayIsRefusedWithTheReason) {
    const std::uint64_t hash = Global::Instance().ContentHash();
    struct Case {
        const char* Name;
        std::function<void(SessionRecording&)> Spoil;
        const char* Says;
    } cases[] = {
        {"no session", [](SessionRecording& r) { r.Records.erase(r.Records.begin()); }, "holds no room session"},
        {"other tables", [](SessionRecording& r) { r.Records[0].Start->TablesHash ^= 1; }, "was played with other tables"},
        {"a player state that does not parse", [](SessionRecording& r) { r.Records[0].Start->PlayerState = "\xff\xff"; },
         "player state does not parse"},
        {"an unknown game type", [](SessionRecording& r) { r.Records[0].Start->GameType = 12345; },
         "game type 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SessionRecording recording = HandMade(hash);
        c.Spoil(recording);
        std::string error;
        EXPECT_FALSE(ReplayPlayer::Prepare(std::move(recording), hash, error));
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace sw
