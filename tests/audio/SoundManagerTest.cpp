// The sound manager and footsteps over the virtual clock, heard through the headless backend.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

#include "audio/SoundManager.h"
#include "audio/SoundTypes.h"
#include "audio/WalkSoundComponent.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessRunner.h"

namespace sw {
namespace {

// One frame at 60 steps a second. It also serves as the tolerance in timing checks, since a test
// sees a change only at the end of a frame.
constexpr double kDt = 1.0 / 60;

// Gives each test its own engine, runner and sound manager. The runner refers to the engine, so
// the engine has to be declared first: members are built in that order and destroyed in reverse.
class SoundFixture : public ::testing::Test {
protected:
    explicit SoundFixture(EngineOptions options = {}) : engine(options), runner(engine) {}

    void SetUp() override {
        // The sound types are registered before the manager is created, and one frame then runs so
        // that each test starts with a world that has already stepped once.
        RegisterSoundTypes(engine);
        manager = &SoundManager::Create(engine.GetWorld());
        runner.Step(1);
    }
    SoundLog& Sounds() { return AudioSystem::Of(engine).Sounds(); }
    double Now() const { return engine.GetTime().TimeSinceStart(); }

    Engine engine;
    HeadlessRunner runner;
    SoundManager* manager = nullptr;
};

TEST_F(SoundFixture, SecondInterfaceSoundRestartsTheFirst) {
    manager->UIPlay(ESound::Click);
    // Two frames put the second click in the middle of the first one, so a restart can be told
    // from a fresh start.
    runner.Step(2);
    AudioSource* ui = manager->UiSource();
    ASSERT_TRUE(ui->IsPlaying());
    manager->UIPlay(ESound::Click);
    auto records = Sounds().Since(0);
    // Both clicks are recorded although they share one source.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Name, "btn_click");
    EXPECT_EQ(records[1].Kind, "Click");
    EXPECT_FALSE(records[1].Position.has_value());
    EXPECT_TRUE(ui->IsPlaying());
    // Restarted: it now lasts a whole clip from here.
    double length = ui->Clip()->Length();
    // The end is measured from the second click. Had that click been ignored, the source would
    // stop about two frames too early, outside the one-frame tolerance.
    runner.StepUntil([&] { return !ui->IsPlaying(); }, 5);
    EXPECT_NEAR(Now() - records[1].Time, length, kDt);
    EXPECT_EQ(SoundManager::Instance(), manager);
}

TEST_F(SoundFixture, OneShotLivesExactlyAsLongAsItsClip) {
    const glm::vec3 p{12, 0, -3};
    manager->Play(ESound::CutTree, p);
    GameObject* shot = engine.GetWorld().Find("As3dOneShot");
    ASSERT_NE(shot, nullptr);
    // The handle turns false once the object is destroyed, while the raw pointer would be left
    // dangling, so the wait below uses the handle.
    Handle<GameObject> handle(shot);
    EXPECT_EQ(shot->GetTransform().Position(), p);
    auto* source = shot->GetComponent<AudioSource>();
    ASSERT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Positional);
    double length = source->Clip()->Length();
    double started = Now();
    auto record = Sounds().Since(0).back();
    EXPECT_EQ(record.Name, "cut_tree");
    EXPECT_EQ(record.Kind, "CutTree");
    EXPECT_EQ(record.Position, p);

    runner.StepUntil([&] { return !handle; }, 5);
    EXPECT_FALSE(handle);
    // The object may not go before its clip is over, apart from rounding, and must be gone less
    // than a frame after it.
    EXPECT_GE(Now() - started, length - 1e-9);
    EXPECT_LT(Now() - started, length + kDt);

    // Overlapping one-shots are separate objects.
    manager->Play(ESound::RoleEat, p);
    manager->Play(ESound::RoleEat, p);
    // The first shot is gone by now, so two new ones and the manager's two sources remain.
    EXPECT_EQ(engine.GetWorld().FindObjectsOfType<AudioSource>().size(), 2u + 2u);  // + the manager's two
}

TEST_F(SoundFixture, CreatureSoundsByNameAndMissingOnesAreSilent) {
    LogCapture log;
    manager->Play("WolfHowl", {1, 0, 1});
    EXPECT_EQ(Sounds().Since(0).back().Name, "WolfHowl");
    // The count is taken after the howl, so that the two missing names can be shown to add no
    // record. The log has to stay empty as well.
    std::size_t count = Sounds().Count();
    manager->Play("NoSuchCreatureSound", {1, 0, 1});
    manager->PlayBg("NoSuchTrack");
    EXPECT_EQ(Sounds().Count(), count);
    EXPECT_FALSE(manager->IsBgRunning());
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(SoundFixture, StopBgBeforeTheFirstWaitKeepsItSilent) {
    Random::InitState(7);
    manager->PlayBg("background");
    EXPECT_TRUE(manager->IsBgRunning());
    // 4.9 s is about 294 frames, just short of the 5 s that is the shortest first wait.
    runner.Step(static_cast<std::int64_t>(4.9 / kDt));
    manager->StopBg();
    // Another 30 s goes well past the longest first wait of 12 s, so a start that was merely
    // delayed would show up.
    runner.Step(static_cast<std::int64_t>(30 / kDt));
    for (const auto& s : Sounds().Since(0)) EXPECT_NE(s.Name, "background");
    EXPECT_FALSE(manager->BgSource()->IsPlaying());
}

TEST_F(SoundFixture, StopBgCutsAPlayingTrack) {
    Random::InitState(3);
    manager->PlayBg("background");
    // The limit of 13 s covers the longest first wait of 12 s.
    ASSERT_TRUE(runner.StepUntil([&] { return manager->BgSource()->IsPlaying(); }, 13));
    manager->StopBg();
    EXPECT_FALSE(manager->BgSource()->IsPlaying());
    // Later checks come at most 15 s apart, so 40 s gives a routine that was still alive more than
    // one chance to start the track again.
    runner.Step(static_cast<std::int64_t>(40 / kDt));
    EXPECT_FALSE(manager->BgSource()->IsPlaying());
}

TEST_F(SoundFixture, FootstepsAreNotRestartedWhilePlaying) {
    // A role as its template gives it: a looping positional source and the two clips.
    LogCapture log;
    auto role = Template::ParseText(R"({"name": "Role", "components": [
        {"type": "AudioSource", "loop": true},
        {"type": "WalkSoundComponent", "walkClip": "Sounds/walk_step", "runClip": "Sounds/run_step"}]})",
                                    "Role");
    ASSERT_TRUE(role.has_value());
    GameObject* object = engine.GetWorld().Instantiate(*role, {5, 0, 5}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(object, nullptr);
    auto& source = *object->GetComponent<AudioSource>();
    auto& walk = *object->GetComponent<WalkSoundComponent>();
    ASSERT_TRUE(walk.walkClip && walk.runClip);
    EXPECT_EQ(log.Count(), 0u);
    // Earlier sounds are left out by counting from this mark.
    std::size_t mark = Sounds().Count();
    for (int i = 0; i < 50; ++i) {  // one second of physics steps
        walk.StartWalkSound(0.73f);
        runner.Step(1);
    }
    // Fifty calls with the same clip add one record: a call while the clip plays does not start it
    // again.
    EXPECT_EQ(Sounds().Count() - mark, 1u);
    EXPECT_FLOAT_EQ(source.Pitch, 0.73f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Sounds().Since(mark).back().Position, glm::vec3(5, 0, 5));

    walk.StartRunSound(1.0f);  // another clip: started anew
    EXPECT_EQ(Sounds().Since(mark).back().Name, "run_step");
    EXPECT_TRUE(source.IsPlaying());
    walk.StopMoveSound();
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(SoundFixture, ARoleWithoutASourceLogsAndStaysSilent) {
    // The capture has to exist before the component is added, because the message is expected from
    // AddComponent itself.
    LogCapture log;
    GameObject& role = engine.GetWorld().CreateGameObject("Role");
    auto& walk = role.AddComponent<WalkSoundComponent>();
    EXPECT_TRUE(log.Contains("cant find role walksound or clip is null"));
    std::size_t mark = Sounds().Count();
    // With no source all three calls must return quietly and add no record.
    walk.StartWalkSound(0.9f);
    walk.StartRunSound(1.0f);
    walk.StopMoveSound();
    EXPECT_EQ(Sounds().Count(), mark);
}

TEST_F(SoundFixture, TheAccessorFindsTheNextManager) {
    engine.GetWorld().Destroy(&manager->GetGameObject());
    // The destroyed manager is checked for after a frame has run. The fixture's `manager` pointer
    // must not be used from here on.
    runner.Step(1);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    SoundManager& next = SoundManager::Create(engine.GetWorld());
    EXPECT_EQ(SoundManager::Instance(), &next);
}

// An asset folder of our own: a 60-second track and no kind clips at all.
class SoundFilesFixture : public SoundFixture {
protected:
    SoundFilesFixture() : SoundFixture(MakeAssets()) {}
    ~SoundFilesFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(Dir(), ignored);
    }

    static std::filesystem::path Dir() {
        return std::filesystem::temp_directory_path() / ("sw_sound_assets_" + std::to_string(::getpid()));
    }

    static EngineOptions MakeAssets() {
        const auto dir = Dir();
        std::filesystem::create_directories(dir / "Sounds");
        SF_INFO info{};
        info.samplerate = 1000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((dir / "Sounds" / "long.wav").c_str(), SFM_WRITE, &info);
        std::vector<short> silence(60000, 0);
        sf_write_short(f, silence.data(), static_cast<sf_count_t>(silence.size()));
        sf_close(f);
        return EngineOptions{.AssetDir = dir};
    }
};

TEST_F(SoundFilesFixture, MissingKindClipsAreLoggedNotPlayed) {
    LogCapture log;
    manager->UIPlay(ESound::Click);
    EXPECT_TRUE(log.Contains("sound Click is null"));
    // 99 tests a different path from Click: the kind itself is unknown, while Click is known but
    // has no clip.
    manager->UIPlay(static_cast<ESound>(99));
    EXPECT_TRUE(log.Contains("Cant GetAudioClip Type:99"));
    manager->Play(ESound::CutTree, {0, 0, 0});
    // A missing clip must not leave an empty one-shot object behind in the world.
    EXPECT_EQ(engine.GetWorld().Find("As3dOneShot"), nullptr);
    EXPECT_EQ(Sounds().Count(), 0u);
}

TEST_F(SoundFilesFixture, BackgroundStartsAgainAtTheFirstCheckAfterItEnds) {
    // The same seed gives the waits the routine will draw.
    Random::InitState(11);
    // The two draws must use the same limits and order as the routine, and the seed is set again
    // afterwards, or the routine would draw other numbers than those expected here.
    const double firstWait = Random::Range(5.0f, 12.0f);
    const double nextWait = Random::Range(5.0f, 15.0f);
    Random::InitState(11);
    const double begun = Now();
    manager->PlayBg("long");
    AudioSource* bg = manager->BgSource();
    ASSERT_TRUE(runner.StepUntil([&] { return bg->IsPlaying(); }, 13));
    const double firstStart = Now();
    EXPECT_NEAR(firstStart - begun, firstWait, kDt);
    // The track lasts 60 s, so 61 leaves a second to spare; the 16 further down does the same for
    // the longest wait of 15 s.
    ASSERT_TRUE(runner.StepUntil([&] { return !bg->IsPlaying(); }, 61));
    const double ended = Now();
    EXPECT_NEAR(ended - firstStart, 60, kDt);
    ASSERT_TRUE(runner.StepUntil([&] { return bg->IsPlaying(); }, 16));
    const double gap = Now() - ended;
    EXPECT_GE(gap, 0);
    // The track can end just after a check, so the silence may last up to one whole wait and a
    // frame.
    EXPECT_LE(gap, nextWait + kDt);
    // Checks come every `nextWait` seconds after the first start.
    double checks = (Now() - firstStart) / nextWait;
    // With a wait of 8 s the checks fall at 8, 16 and so on; those up to 56 find the track
    // playing, and the eighth, at 64, starts it again. That is 60 / 8 rounded up.
    EXPECT_NEAR(checks, std::ceil(60 / nextWait), 0.05);
    auto starts = 0;
    for (const auto& s : Sounds().Since(0)) starts += s.Name == "long";
    // One start at the beginning and one after the end; any more would mean a check had restarted
    // the track while it played.
    EXPECT_EQ(starts, 2);
}

}  // namespace
}  // namespace sw
