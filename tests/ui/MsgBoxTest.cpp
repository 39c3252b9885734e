// Message boxes over the virtual clock: replacement, OK order, mask taps, the input
// dispatcher per scene, the waiting text and the pop animation.
#include <gtest/gtest.h>

#include "audio/SoundManager.h"
#include "audio/SoundTypes.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "screens/GetPropMsgBox.h"
#include "screens/MsgBox.h"
#include "screens/MsgBoxManager.h"
#include "screens/Waitting.h"

namespace sw {
namespace {

// Starts each test in the Login scene with one frame already run. Login and Lobby have no
// EventSystem while Island brings its own, which is the difference the dispatcher test depends on.
class MsgBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The tap points and the notice positions depend on this size: (400, 300) is the centre
        // and (10, 10) lies outside a box.
        Screen::SetSize({800, 600});
        RegisterMsgBoxTypes(engine);
        RegisterSoundTypes(engine);
        auto& scenes = engine.GetScenes();
        scenes.RegisterScene("Login", [](Engine& e) { SoundManager::Create(e.GetWorld()); });
        scenes.RegisterScene("Lobby", [](Engine& e) { SoundManager::Create(e.GetWorld()); });
        scenes.RegisterScene("Island", [](Engine& e) {
            SoundManager::Create(e.GetWorld());
            e.GetWorld().CreateGameObject("EventSystem").AddComponent<EventSystem>();
        });
        Load("Login");
        manager = MsgBoxManager::Instance(engine);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use manager
        // without checking it.
        ASSERT_NE(manager, nullptr);
    }

    // The extra frame lets the scene switch finish. It also moves the clock by 1/60 s, which tests
    // reading the time since start must add.
    void Load(const char* scene) {
        engine.GetScenes().LoadScene(scene);
        runner.Step(1);
    }
    std::vector<UIMsgBox*> Boxes() { return engine.GetWorld().FindObjectsOfType<UIMsgBox>(); }
    // The mask handle is tested first, as it may be empty.
    bool MaskShown() { return manager->Mask && manager->Mask->ActiveInHierarchy(); }
    // Pass a Count() taken earlier: the result is the kinds of the sounds logged after it, in
    // order.
    std::vector<std::string> SoundsSince(std::size_t since) {
        std::vector<std::string> kinds;
        for (const auto& s : AudioSystem::Of(engine).Sounds().Since(since)) kinds.push_back(s.Kind);
        return kinds;
    }
    void Tap(glm::vec2 p) {
        UiInput::PointerDown(engine.GetWorld(), p);
        UiInput::PointerUp(engine.GetWorld(), p);
    }

    Engine engine;
    // Takes the engine by reference, so it has to be declared after it.
    HeadlessRunner runner{engine};
    MsgBoxManager* manager = nullptr;
};

TEST_F(MsgBoxFixture, TwoBoxesInOneFrameLeaveTheSecond) {
    std::size_t mark = AudioSystem::Of(engine).Sounds().Count();
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "first", nullptr), false);
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "second", nullptr), false);
    // The replaced box stays in the world until the frame ends, so the boxes are counted after a
    // step.
    runner.Step(1);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(static_cast<MsgBox*>(boxes[0])->contentTxt->Value, "second");
    EXPECT_EQ(manager->CurrentMsgBox(), boxes[0]);
    EXPECT_TRUE(MaskShown());
    // The Click in the middle comes from closing the first box as the second one replaces it.
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"ShowMsgBox", "Click", "ShowMsgBox"}));
    EXPECT_TRUE(manager->IsShowingBoxWith("second"));
    EXPECT_TRUE(UiTree::AnyTextContains(engine.GetWorld(), "消  息"));
}

TEST_F(MsgBoxFixture, OkClosesFirstThenRunsTheCallback) {
    // Starts as true so that the later check for false also proves the callback ran.
    bool maskAtCallback = true;
    std::vector<std::string> soundsAtCallback;
    std::size_t mark = AudioSystem::Of(engine).Sounds().Count();
    manager->ShowMsgBox(EMsgBoxType::Info,
                        MsgParam("消  息", "你已死亡",
                                 [&] {
                                     maskAtCallback = MaskShown();
                                     soundsAtCallback = SoundsSince(mark);
                                     manager->ShowMsgBox(EMsgBoxType::Info,
                                                         MsgParam("提  示", "next", nullptr), false);
                                 }),
                        false);
    // The pop takes about 20 frames, so after 30 the box stands at its final size.
    runner.Step(30);
    ASSERT_TRUE(UiTree::ClickText(engine.GetWorld(), "确定").Ok);
    EXPECT_FALSE(maskAtCallback);
    // The Click of the closing box is already logged inside the callback, and the callback's own
    // box has not sounded yet.
    EXPECT_EQ(soundsAtCallback, (std::vector<std::string>{"ShowMsgBox", "Click"}));
    runner.Step(1);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(static_cast<MsgBox*>(boxes[0])->titleTxt->Value, "提  示");
    EXPECT_TRUE(MaskShown());
    // The closed box did not close a second time when the new one came (one click only).
    EXPECT_EQ(SoundsSince(mark), (std::vector<std::string>{"ShowMsgBox", "Click", "ShowMsgBox"}));
}

TEST_F(MsgBoxFixture, ASecondOkPressInTheClosingFrameDoesNothing) {
    int actions = 0;
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("提示", "与服务器断开连接", [&] { ++actions; }), false);
    runner.Step(30);
    // The path is looked up before the first press, so that both presses aim at the same button. A
    // search by label after the press might not find it.
    std::string okPath;
    for (const auto& element : UiTree::Elements(engine.GetWorld()))
        if (element.Kind == "button" && element.Label == "确定") okPath = element.Path;
    ASSERT_FALSE(okPath.empty());
    EXPECT_TRUE(UiTree::ClickPath(engine.GetWorld(), okPath).Ok);
    // The result of this press is left unchecked on purpose; what counts is that the action does
    // not run again.
    UiTree::ClickPath(engine.GetWorld(), okPath);  // the box is still there until the frame ends
    // Checked before the next step, while the closed box still exists.
    EXPECT_EQ(actions, 1);
    runner.Step(1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MsgBoxFixture, MaskTapClosesOnlyWhenAllowed) {
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "stay", nullptr), false);
    runner.Step(30);  // the pop has settled
    Tap({10, 10});    // on the mask, outside the box
    runner.Step(1);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(MaskShown());

    // Replaces the box that the tap left open, this time with closing by mask tap allowed.
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("提  示", "确认离开游戏", [] {}), true);
    runner.Step(30);
    Tap({400, 300});  // on the box itself: nothing
    runner.Step(1);
    EXPECT_EQ(Boxes().size(), 1u);
    Tap({10, 10});
    runner.Step(1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(MaskShown());
    EXPECT_EQ(manager->CurrentMsgBox(), nullptr);
}

TEST_F(MsgBoxFixture, EscapeAnswersABoxAsItsMaskWouldInAnyScene) {
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "stay", nullptr), false);
    runner.Step(30);
    Keyboard::Of(engine).Tap("Escape");
    runner.Step(2);
    EXPECT_EQ(Boxes().size(), 1u) << "a box that does not close on its mask stays";

    manager->CloseCurrentMsgBox();
    runner.Step(2);
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("提  示", "确认离开游戏", [] {}), true);
    runner.Step(30);
    Keyboard::Of(engine).Tap("Escape");
    runner.Step(2);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(manager->CurrentMsgBox(), nullptr);
}

TEST_F(MsgBoxFixture, InputDispatcherMadeOncePerSceneThatLacksOne) {
    auto dispatchers = [&] { return engine.GetWorld().FindObjectsOfType<EventSystem>().size(); };
    EXPECT_EQ(dispatchers(), 0u);
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("a", "1", nullptr), false);
    // No step in between: the dispatcher must exist as soon as the call returns, or the box could
    // not take input in its first frame.
    EXPECT_EQ(dispatchers(), 1u);
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("a", "2", nullptr), false);
    EXPECT_EQ(dispatchers(), 1u);

    Load("Lobby");  // the dispatcher went with the login scene
    EXPECT_EQ(dispatchers(), 0u);
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("a", "3", nullptr), false);
    EXPECT_EQ(dispatchers(), 1u);
    // The dispatcher belongs to the current scene and not to the manager, which outlives the
    // scene. That is why it has to be made again after a switch.
    EXPECT_EQ(UiInput::Current(engine.GetWorld())->GetGameObject().GetScene().Name, "Lobby");

    Load("Island");  // has its own
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("a", "4", nullptr), false);
    EXPECT_EQ(dispatchers(), 1u);
    EXPECT_EQ(MsgBoxManager::Instance(), manager);  // one manager across the switches
}

TEST_F(MsgBoxFixture, WaitingTextCyclesAndRestarts) {
    manager->Waitting();
    // This pointer is used again after StopWaitting, which hides the object and does not destroy
    // it.
    Waitting* waiting = manager->waittingObj.Get();
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(MaskShown());
    std::vector<std::string> seen{waiting->waitTxt->Value};
    for (int i = 0; i < 5; ++i) {
        runner.Step(30);  // 0.5 s
        seen.push_back(waiting->waitTxt->Value);
    }
    // Six entries: the text at the start and one after each half second. The dots go 0, 1, 2, 3
    // and then back to 0, so the fifth entry equals the first.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"请稍等", "请稍等.", "请稍等..", "请稍等...", "请稍等", "请稍等."}));
    manager->StopWaitting();
    EXPECT_FALSE(MaskShown());
    EXPECT_FALSE(waiting->GetGameObject().ActiveInHierarchy());
    // One second would be two changes of the text if it were still running.
    runner.Step(60);
    EXPECT_EQ(waiting->waitTxt->Value, "请稍等.");  // stopped
    // Starts over from the bare text and not from the one dot it stopped at, and the next change
    // again takes a full half second.
    manager->Waitting();
    EXPECT_EQ(waiting->waitTxt->Value, "请稍等");
    runner.Step(30);
    EXPECT_EQ(waiting->waitTxt->Value, "请稍等.");
}

TEST_F(MsgBoxFixture, PopGrowsToBigThenSettlesToOne) {
    const float dt = 1.0f / 60;
    manager->ShowMsgBox(EMsgBoxType::Info, MsgParam("消  息", "pop", nullptr), false);
    UIMsgBox* box = manager->CurrentMsgBox();
    ASSERT_NE(box, nullptr);
    auto scale = [&] { return box->GetTransform().LocalScale().x; };
    // The first step runs at once: 0.3 + 0.9 * (dt * 5).
    EXPECT_NEAR(scale(), 0.3f + 0.9f * dt * 5, 1e-5);
    EXPECT_EQ(box->GetComponent<RectTransform>()->LocalPosition(), glm::vec3(0, 0, 0));
    std::vector<float> seen{scale()};
    // The pop takes about 20 frames, so 40 leave room to see that the scale stays at 1 afterwards.
    for (int i = 0; i < 40; ++i) {
        runner.Step(1);
        seen.push_back(scale());
    }
    auto peak = std::max_element(seen.begin(), seen.end());
    // The growth is cut off at exactly 1.2, with no overshoot from the last step.
    EXPECT_FLOAT_EQ(*peak, 1.2f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), peak));
    EXPECT_NEAR(*(peak + 1), 1.2f - 0.2f * dt * 8, 1e-5);  // stage 2 starts in the peak's next frame
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    // About 0.2 s up and 0.125 s down at 60 frames a second.
    auto settled = std::find(seen.begin(), seen.end(), 1.0f);
    // Each frame adds 0.9 * 5 / 60 = 0.075, so 0.3 to 1.2 takes 12 steps. The first ran when the
    // box was shown and is entry 0, which puts the peak at entry 11. Rounding may shift it by one
    // frame.
    EXPECT_NEAR(std::distance(seen.begin(), peak), 11, 1);
    // Each frame takes off 0.2 * 8 / 60, about 0.027, so the way down needs 7.5 frames. The eighth
    // is cut off at 1, and the exact search for 1.0f depends on that.
    EXPECT_NEAR(std::distance(peak, settled), 8, 1);
    EXPECT_EQ(box->GetTransform().LocalScale().z, 1.0f);
}

// For these two kinds the call must leave no trace: a mask shown without a box would cover the
// screen with nothing to close it.
TEST_F(MsgBoxFixture, KindsWithoutTemplateShowNothing) {
    std::size_t mark = AudioSystem::Of(engine).Sounds().Count();
    manager->ShowMsgBox(EMsgBoxType::Warning, MsgParam("w", "x", nullptr), true);
    manager->ShowMsgBox(EMsgBoxType::Error, MsgParam("e", "x", nullptr), true);
    runner.Step(1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(MaskShown());
    EXPECT_TRUE(SoundsSince(mark).empty());
}

TEST_F(MsgBoxFixture, CancelOnlyClosesAndCloseCurrentHidesTheMask) {
    int ran = 0;
    manager->ShowMsgBox(EMsgBoxType::OKCancel, MsgParam("提  示", "确认离开游戏", [&] { ++ran; }), false);
    // Pressed without waiting for the pop to settle, so the buttons must work from the moment the
    // box is shown.
    ASSERT_TRUE(UiTree::ClickText(engine.GetWorld(), "取消").Ok);
    runner.Step(1);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(MaskShown());

    manager->ShowMsgBox(EMsgBoxType::OKCancel, MsgParam("提  示", "确认离开游戏", [&] { ++ran; }), false);
    ASSERT_TRUE(UiTree::ClickText(engine.GetWorld(), "确定").Ok);
    EXPECT_EQ(ran, 1);

    // Shown in the same frame in which OK closed the previous box, whose object is still waiting
    // to be removed.
    manager->ShowMsgBox(EMsgBoxType::ResultBox, MsgParam("结果", "x", nullptr), false);
    EXPECT_NE(manager->CurrentMsgBox(), nullptr);
    manager->CloseCurrentMsgBox();
    runner.Step(1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(MaskShown());
    EXPECT_EQ(manager->CurrentMsgBox(), nullptr);
}

// Creating a further manager must neither replace the current one nor let the copy show boxes of
// its own.
TEST_F(MsgBoxFixture, ASecondManagerStaysInert) {
    GameObject* copy = engine.GetWorld().Instantiate("UI/MsgBoxManager");
    ASSERT_NE(copy, nullptr);
    auto* second = copy->GetComponent<MsgBoxManager>();
    EXPECT_TRUE(second->IsInert());
    second->ShowMsgBox(EMsgBoxType::Info, MsgParam("x", "y", nullptr), false);
    EXPECT_EQ(Boxes().size(), 0u);
    EXPECT_EQ(MsgBoxManager::Instance(), manager);
}

TEST_F(MsgBoxFixture, RedNoticesStackAndFade) {
    // A part is an eleventh of the screen's height: in the notices' layer units for places,
    // in pixels on the screen.
    const float part = Screen::Units().y / 11;
    manager->ShowRedMsg("金币不足");
    manager->ShowRedMsg("所需材料不足");
    manager->ShowRedMsg("third");
    auto& lines = manager->redMessageComp->redTextList;
    ASSERT_EQ(lines.size(), 3u);
    auto y = [&](std::size_t i) { return lines[i]->GetComponent<RectTransform>()->LocalPosition().y; };
    EXPECT_NEAR(y(2), 2 * part, 1e-3);
    EXPECT_NEAR(y(1), 3 * part, 1e-3);
    EXPECT_NEAR(y(0), 4 * part, 1e-3);
    Rect band = lines[2]->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(band.H, Screen::Height() / 11, 1e-3);
    EXPECT_FLOAT_EQ(band.W, Screen::Width());
    EXPECT_EQ(lines[0]->contentTxt->Value, "金币不足");

    // Opaque for a second, then a fade of about three seconds at a steady frame rate.
    Text* text = lines[0]->contentTxt.Get();
    runner.Step(59);
    EXPECT_FLOAT_EQ(text->Color.A, 1.0f);
    runner.Step(91);
    EXPECT_NEAR(text->Color.A, 0.5f, 0.02f);
    Handle<RedText> first = lines[0];
    runner.StepUntil([&] { return !first; }, 3);
    EXPECT_NEAR(engine.GetTime().TimeSinceStart(), 1.0 / 60 + 4.0, 0.05);  // set-up frame + 1 s + 3 s
    runner.Step(2);

    // A notice after all have faded prunes them and moves nothing.
    manager->ShowRedMsg("again");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(y(0), 2 * part, 1e-3);
}

TEST_F(MsgBoxFixture, GainedPropNoticesComeOneASecondWithASoundEach) {
    for (int i = 1; i <= 5; ++i) manager->ShowGetPropMsg("木材", i);
    // Taken after the five calls, so finding all five sounds behind this mark shows that they play
    // when a notice appears and not when it is queued.
    std::size_t mark = AudioSystem::Of(engine).Sounds().Count();
    std::vector<std::string> shown;
    std::vector<double> at;
    // Six seconds leave room for five notices that start a little over one second apart.
    for (int frame = 0; frame < 60 * 6; ++frame) {
        runner.Step(1);
        for (auto* box : engine.GetWorld().FindObjectsOfType<GetPropMsgBox>()) {
            const std::string& text = box->ContentLab->Value;
            // The same box is seen on many frames, so a text is recorded just when it changes.
            // This works because the five texts differ.
            if (shown.empty() || shown.back() != text) {
                shown.push_back(text);
                at.push_back(engine.GetTime().TimeSinceStart());
            }
        }
        EXPECT_LE(engine.GetWorld().FindObjectsOfType<GetPropMsgBox>().size(), 1u);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"获得 木材 × 1", "获得 木材 × 2", "获得 木材 × 3",
                                               "获得 木材 × 4", "获得 木材 × 5"}));
    // A notice lasts one second and the next follows about a frame later. The tolerance allows
    // gaps of 60 to 62 frames.
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - at[i - 1], 1.0 + 1.0 / 60, 1.0 / 60 + 1e-6);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>(5, "GetProp"));
    EXPECT_TRUE(manager->getPropMsgComp->msgQueue.empty());
}

TEST(MsgParam, ConstructorsPickTheirFields) {
    MsgParam full("t", "c", [] {});
    EXPECT_EQ(full.Content, "c");
    EXPECT_TRUE(full.OkCallBack);
    // A lambda could also be stored in a std::any, so this checks that the callback constructor is
    // the one chosen.
    MsgParam titled("t", [] {});
    EXPECT_TRUE(titled.Content.empty());
    EXPECT_TRUE(titled.OkCallBack);
    // The number must arrive as an int, because any_cast throws for any other stored type.
    MsgParam extended("t", 42);
    EXPECT_EQ(std::any_cast<int>(extended.ExtensionData), 42);
    EXPECT_FALSE(extended.OkCallBack);
}

}  // namespace
}  // namespace sw
