// Several clients in one process (the bots of a run) each have an engine, and what the game
// reaches as the one of its kind - the hub and its version, the message boxes, the sound manager
// and its volumes, the global prefabs, the profile and its settings, the device id, the scene to
// load next, the game type, the screen size, the random source - is that engine's own. Two
// engines stepped in turn on one thread, and two on two threads, each set all of it through the
// game's static accessors in one frame and read it back in the next, after the other engine's
// frame: any of it kept for the thread or the process would show the other engine's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <barrier>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundManager.h"
#include "audio/SoundTypes.h"
#include "config/Global.h"
#include "config/GlobalPrefabs.h"
#include "frontend/Loading.h"
#include "net/Client.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/device/Device.h"
#include "platform/store/Profile.h"
#include "platform/store/ScopedProfile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "screens/MsgBoxManager.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

// What one client sets for itself: every value differs between the two.
struct Own {
    std::string Tag;
    glm::vec2 Screen;
    float Music = 1, Effects = 1;
    pbcomm::EGameType GameType = pbcomm::GTNone;
    ESound Sound = ESound::Click;
    std::uint32_t Seed = 0;
};

const std::array<Own, 2> Sides{{
    {"a", {800, 600}, 0.25f, 0.5f, pbcomm::GTMelee, ESound::Click, 1},
    {"b", {1024, 768}, 0.75f, 0.125f, pbcomm::GTTeam, ESound::GetProp, 2},
}};

// The numbers an engine seeded with `seed` draws first, alone in the process.
std::vector<int> DrawsAlone(std::uint32_t seed) {
    Engine alone;
    Random::InitState(seed);
    return {Random::Range(0, 1 << 30), Random::Range(0, 1 << 30)};
}

// What a client read back in its second frame.
struct Seen {
    bool Hub = false, Boxes = false, Sounds = false, Prefabs = false;  // the live one is its own
    std::string Version, BoxTitle, NextScene, DeviceId, Who;
    std::vector<std::string> Played;  // kinds of the sounds its engine played
    float Music = 0, Effects = 0, BgVolume = 0;
    pbcomm::EGameType GameType = pbcomm::GTNone;
    fs::path ProfileDir;
    glm::vec2 Screen{0, 0}, CanvasSize{0, 0};
    std::vector<int> Draws;
};

// One client: an engine with a hub, message boxes, a sound manager, the global prefabs and a
// canvas. Its frame system sets its own values in its first frame and reads them in its second.
class Player {
public:
    Player(const Own& own, fs::path profileDir) : own(own), profileDir(std::move(profileDir)) {
        Engine::Scope startUp(engine);
        RegisterMsgBoxTypes(engine);
        RegisterSoundTypes(engine);
        BuildSettings settings;
        settings.VersionVal = "version-" + own.Tag;
        settings.WebServiceBase = "http://127.0.0.1:9";
        hub = &Client::Create(engine.GetWorld(), settings);
        hub->GetGameObject().SetActive(false);  // it asks no server: only who is live counts here
        boxes = MsgBoxManager::Instance(engine);
        sounds = &SoundManager::Create(engine.GetWorld());
        GameObject& shared = engine.GetWorld().CreateGameObject("GlobalPrefabs");
        prefabs = &shared.AddComponent<GlobalPrefabs>();
        GameObject& layer = engine.GetWorld().CreateGameObject("Canvas");
        canvas = &layer.AddComponent<RectTransform>();
        layer.AddComponent<Canvas>();
        engine.AddSystem(EFramePhase::EndOfFrame, "Probe", [this] { ++frame == 1 ? Set() : Read(); });
    }

    void Step() { engine.Step(1.0 / 60); }
    bool Ready() const { return boxes != nullptr; }
    Engine& GetEngine() { return engine; }
    Client* Hub() const { return hub; }

    Seen seen;

private:
    void Set() {
        Screen::SetSize(own.Screen);
        SoundManager::SetVolumes(own.Music, own.Effects);
        Loading::SetNextSceneName("scene-" + own.Tag);
        Global::SetCurGameType(own.GameType);
        Device::SetUniqueIdentifier("device-" + own.Tag);
        Profile::Select(profileDir);
        Profile::Settings()->SetString("who", own.Tag);
        if (MsgBoxManager* live = MsgBoxManager::Instance())
            live->ShowMsgBox(EMsgBoxType::Info, MsgParam("box-" + own.Tag, "text", [] {}), false);
        if (SoundManager* live = SoundManager::Instance()) live->UIPlay(own.Sound);
        Random::InitState(own.Seed);
        seen.Draws.push_back(Random::Range(0, 1 << 30));
    }

    void Read() {
        seen.Hub = Client::Instance() == hub;
        seen.Version = Client::Version();
        seen.Boxes = MsgBoxManager::Instance() == boxes;
        if (const UIMsgBox* box = boxes->CurrentMsgBox()) seen.BoxTitle = box->ShownTitle();
        seen.Sounds = SoundManager::Instance() == sounds;
        seen.Music = SoundManager::MusicVolume();
        seen.Effects = SoundManager::EffectsVolume();
        seen.BgVolume = sounds->BgSource()->Volume;
        for (const SoundRecord& record : AudioSystem::Of(engine).Sounds().Since(0))
            seen.Played.push_back(record.Kind);
        seen.Prefabs = GlobalPrefabs::Instance() == prefabs;
        seen.NextScene = Loading::NextSceneName();
        seen.GameType = Global::CurGameType();
        seen.DeviceId = Device::UniqueIdentifier();
        seen.ProfileDir = Profile::Dir();
        seen.Who = Profile::Settings()->GetString("who").value_or("");
        seen.Screen = Screen::Size();
        seen.CanvasSize = canvas->Size();
        seen.Draws.push_back(Random::Range(0, 1 << 30));
    }

    const Own& own;
    fs::path profileDir;
    Engine engine;
    Client* hub = nullptr;
    MsgBoxManager* boxes = nullptr;
    SoundManager* sounds = nullptr;
    GlobalPrefabs* prefabs = nullptr;
    RectTransform* canvas = nullptr;
    int frame = 0;
};

// Everything client `k` read back was its own.
void ExpectOwn(const Seen& seen, int k, const fs::path& profileDir, const std::vector<int>& draws) {
    const Own& own = Sides[static_cast<std::size_t>(k)];
    const Own& other = Sides[static_cast<std::size_t>(1 - k)];
    SCOPED_TRACE("client " + own.Tag);
    EXPECT_TRUE(seen.Hub) << "the live hub";
    EXPECT_EQ(seen.Version, "version-" + own.Tag);
    EXPECT_TRUE(seen.Boxes) << "the message-box manager";
    EXPECT_EQ(seen.BoxTitle, "box-" + own.Tag);
    EXPECT_TRUE(seen.Sounds) << "the sound manager";
    EXPECT_FLOAT_EQ(seen.Music, own.Music);
    EXPECT_FLOAT_EQ(seen.Effects, own.Effects);
    EXPECT_FLOAT_EQ(seen.BgVolume, 0.6f * own.Music) << "the background track follows its own volume";
    const auto played = [&](ESound sound) { return std::ranges::count(seen.Played, SoundName(sound)) > 0; };
    EXPECT_TRUE(played(own.Sound)) << "its sound played in its own engine";
    EXPECT_FALSE(played(other.Sound)) << "the other's sound played in this engine";
    EXPECT_TRUE(seen.Prefabs) << "the global prefabs";
    EXPECT_EQ(seen.NextScene, "scene-" + own.Tag);
    EXPECT_EQ(seen.GameType, own.GameType);
    EXPECT_EQ(seen.DeviceId, "device-" + own.Tag);
    EXPECT_EQ(seen.ProfileDir, profileDir);
    EXPECT_EQ(seen.Who, own.Tag) << "the settings store of its profile";
    EXPECT_EQ(seen.Screen, own.Screen);
    EXPECT_EQ(seen.CanvasSize, own.Screen) << "its layout on its own screen";
    EXPECT_EQ(seen.Draws, draws) << "its random numbers, undisturbed by the other's";
}

class EngineContextTest : public ::testing::Test {
protected:
    EngineContextTest() : expectedDraws{DrawsAlone(Sides[0].Seed), DrawsAlone(Sides[1].Seed)} {}
    fs::path DirOf(int k) const { return root.Dir() / Sides[static_cast<std::size_t>(k)].Tag; }

    ScopedProfile root;  // the test thread's own profile; the clients' profiles are under it
    std::array<std::vector<int>, 2> expectedDraws;
};

TEST_F(EngineContextTest, TwoEnginesSteppedInTurnOnOneThreadKeepTheirOwnServices) {
    Player a(Sides[0], DirOf(0)), b(Sides[1], DirOf(1));
    ASSERT_TRUE(a.Ready() && b.Ready());
    // Both set theirs before either reads: a, b, a, b.
    a.Step();
    b.Step();
    a.Step();
    b.Step();
    ExpectOwn(a.seen, 0, DirOf(0), expectedDraws[0]);
    ExpectOwn(b.seen, 1, DirOf(1), expectedDraws[1]);

    // Between their frames, with two engines, this thread reaches neither: only its own state.
    EXPECT_EQ(Client::Instance(), nullptr);
    EXPECT_EQ(Client::Version(), "1.0");
    EXPECT_EQ(MsgBoxManager::Instance(), nullptr);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    EXPECT_EQ(GlobalPrefabs::Instance(), nullptr);
    EXPECT_EQ(Loading::NextSceneName(), "GameScene");
    EXPECT_EQ(Global::CurGameType(), pbcomm::GTNone);
    EXPECT_EQ(Screen::Size(), glm::vec2(1280, 720));
    EXPECT_EQ(Profile::Dir(), root.Dir());
    EXPECT_NE(Device::UniqueIdentifier(), "device-a");
    EXPECT_NE(Device::UniqueIdentifier(), "device-b");
    // A scope makes one of them current again.
    {
        Engine::Scope scope(b.GetEngine());
        EXPECT_EQ(Client::Instance(), b.Hub());
        EXPECT_EQ(Device::UniqueIdentifier(), "device-b");
        EXPECT_EQ(Profile::Dir(), DirOf(1));
    }
    EXPECT_EQ(Client::Instance(), nullptr);
}

TEST_F(EngineContextTest, TwoEnginesOnTwoThreadsKeepTheirOwnServices) {
    std::barrier both(2);
    std::array<Seen, 2> seen;
    std::array<Client*, 2> hubs{};
    const auto play = [&](int k) {
        Player player(Sides[static_cast<std::size_t>(k)], DirOf(k));
        hubs[static_cast<std::size_t>(k)] = player.Hub();
        EXPECT_TRUE(player.Ready());
        both.arrive_and_wait();  // both engines exist
        player.Step();           // sets its own
        both.arrive_and_wait();  // both have set theirs
        player.Step();           // reads them back
        both.arrive_and_wait();  // both have read before either engine goes
        seen[static_cast<std::size_t>(k)] = player.seen;
    };
    std::thread first(play, 0), second(play, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k)
        ExpectOwn(seen[static_cast<std::size_t>(k)], k, DirOf(k), expectedDraws[static_cast<std::size_t>(k)]);
    EXPECT_NE(hubs[0], hubs[1]);
    // The test's own thread saw none of it.
    EXPECT_EQ(Client::Instance(), nullptr);
    EXPECT_EQ(Profile::Dir(), root.Dir());
    EXPECT_NE(Device::UniqueIdentifier(), "device-a");
    EXPECT_NE(Device::UniqueIdentifier(), "device-b");
}

}  // namespace
}  // namespace sw
