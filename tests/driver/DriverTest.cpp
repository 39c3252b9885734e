// The driver in-process: requests in, answers out, on a headless engine with a small UI.
#include "app/driver/Driver.h"

#include "audio/SoundManager.h"
#include "audio/SoundTypes.h"
#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "screens/MsgBoxManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace sw {
namespace {

using Json = nlohmann::json;

// Feeds JSON requests to a Driver on a headless engine and checks both the answers and what they
// did to the engine. The fixture loads a small form, a text field with one enabled and one
// disabled button, and runs one frame, so every test starts at frame 1. Requests go in through
// Handle, or through Run for a whole stream. Time is virtual, 1/60 s a frame, so waits and
// time-outs give the same result on any machine. The form's callbacks record clicks and typed
// text, which ties an answer to a real effect.
class DriverTest : public ::testing::Test {
protected:
    // The scene types have to be registered before the load. The single step completes it, and
    // that frame is included in the frame numbers the tests expect.
    DriverTest() : runner(engine, 1.0 / 60.0, false), driver(engine, runner) {
        RegisterSoundTypes(engine);
        RegisterMsgBoxTypes(engine);
        engine.GetScenes().RegisterScene("Form", [this](Engine& e) { BuildForm(e); });
        engine.GetScenes().RegisterScene("Other", [](Engine& e) { e.GetWorld().CreateGameObject("Empty"); });
        engine.GetScenes().LoadScene("Form");
        runner.Step(1);
    }

    void BuildForm(Engine& e) {
        World& world = e.GetWorld();
        auto form = Template::ParseText(R"({
            "name": "Canvas",
            "components": [{"type": "Canvas"}],
            "children": [
              {"name": "Name", "components": [{"type": "RectTransform", "sizeDelta": [200, 40]},
                                              {"type": "UIInputField"}]},
              {"name": "Go", "components": [{"type": "RectTransform", "anchoredPosition": [0, -100],
                                             "sizeDelta": [120, 50]}, {"type": "UIImage"}, {"type": "UIButton"}],
               "children": [{"name": "Label", "components": [{"type": "RectTransform"},
                                                             {"type": "UIText", "text": "注册"}]}]},
              {"name": "Off", "components": [{"type": "RectTransform"}, {"type": "UIButton", "interactable": false}],
               "children": [{"name": "Label", "components": [{"type": "RectTransform"},
                                                             {"type": "UIText", "text": "禁用"}]}]}
            ]})", "Test/Form");
        auto* canvas = world.Instantiate(*form);
        world.Instantiate("UI/EventSystem");
        auto* go = canvas->Find("Go")->GetComponent<Button>();
        // The click logs the text typed so far, so one log line proves both that the button ran
        // and that the field's notice came before it.
        go->OnClick.AddListener([this] {
            ++clicks;
            Log::Info("pressed with " + typed);
        });
        auto* field = canvas->Find("Name")->GetComponent<InputField>();
        // `typed` changes only through this notice, so a test that finds text in it knows the
        // notice fired, not just that the field was filled.
        field->OnValueChanged.AddListener([this](const std::string& text) { typed = text; });
    }

    // The request is turned into text first, so it passes through the same parsing as a client's
    // line.
    Json Ask(const Json& request) { return driver.Handle(request.dump()); }

    Engine engine;
    HeadlessRunner runner;
    // Declared after the engine and the runner because it is constructed from both; members are
    // built in this order and destroyed in reverse.
    Driver driver;
    int clicks = 0;
    std::string typed;
};

TEST_F(DriverTest, MalformedRequestsAreRefusedWithAReason) {
    struct Case {
        std::string line;
        std::string errorContains;
    };
    const Case cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "JSON object"},
        {R"({"id":1})", "missing \"op\""},
        {R"({"id":1,"op":"fly"})", "unknown op"},
        {R"({"id":1,"op":"step","frames":-1})", "frames"},
        {R"({"id":1,"op":"step","frames":"ten"})", "frames"},
        {R"({"id":1,"op":"wait","until":{"scene":"Form","text":"x"}})", "one key"},
        {R"({"id":1,"op":"wait","until":{"weather":"rain"}})", "unknown condition"},
        {R"({"id":1,"op":"wait","until":{"scene":3}})", "must be a string"},
        {R"({"id":1,"op":"wait","until":{"scene":"Form"},"timeout_s":1e9})", "timeout_s"},
        {R"({"id":1,"op":"click"})", "path"},
        {R"({"id":1,"op":"click","path":"Form/Canvas/Nowhere"})", ""},
        {R"({"id":1,"op":"input","path":"Form/Canvas/Name"})", "text"},
        {R"({"id":1,"op":"pointer","phase":"hover","x":1,"y":1})", "phase"},
        {R"({"id":1,"op":"key","key":""})", "empty"},
        {R"({"id":1,"op":"pad"})", "either"},
        {R"({"id":1,"op":"pad","axis":"leftx","button":"a"})", "either"},
        {R"({"id":1,"op":"pad","axis":"wheel","value":0.5})", "unknown axis"},
        {R"({"id":1,"op":"pad","axis":"leftx","value":"far"})", "number"},
        {R"({"id":1,"op":"pad","axis":"leftx","value":3})", "between"},
        {R"({"id":1,"op":"pad","button":"turbo"})", "unknown button"},
        {R"({"id":1,"op":"pad","button":"a","phase":"hold"})", "phase"},
        {R"({"id":1,"op":"logs","since":-4})", "since"},
        // Headless frames are never rendered: there is nothing to photograph.
        {R"({"id":1,"op":"screenshot","path":"shot.png"})", "needs the window"},
    };
    for (const auto& c : cases) {
        // Handle is called directly because some of these lines are not JSON and could not be
        // built through Ask.
        Json answer = driver.Handle(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(answer["ok"].get<bool>());
        EXPECT_NE(answer["error"].get<std::string>().find(c.errorContains), std::string::npos) << answer.dump();
    }
    // The client is still there and answers.
    EXPECT_TRUE(Ask({{"id", 2}, {"op", "scene"}})["ok"].get<bool>());
}

TEST_F(DriverTest, AnswersEchoTheIdAndStepAdvancesTheVirtualClock) {
    // An id may be a string as well as a number and comes back unchanged.
    Json answer = Ask({{"id", "a-7"}, {"op", "step"}, {"frames", 60}});
    EXPECT_EQ(answer["id"], "a-7");
    EXPECT_TRUE(answer["ok"].get<bool>());
    // One frame from the fixture plus the 60 asked for; the clock therefore reads 61/60, about
    // 1.0167 s.
    EXPECT_EQ(answer["frame"].get<int>(), 61);
    EXPECT_NEAR(answer["time"].get<double>(), 61.0 / 60.0, 1e-9);
    EXPECT_EQ(answer["scene"], "Form");
}

TEST_F(DriverTest, UiListsVisibleElementsAndClickFollowsTheRules) {
    Json ui = Ask({{"id", 1}, {"op", "ui"}});
    std::map<std::string, Json> byPath;
    // Indexing by path keeps the checks independent of the order in which elements are listed.
    for (const auto& element : ui["elements"]) byPath[element["path"].get<std::string>()] = element;
    ASSERT_TRUE(byPath.count("Form/Canvas/Go"));
    EXPECT_EQ(byPath["Form/Canvas/Go"]["kind"], "button");
    // The button has no text of its own: this comes from its Label child, and it is also what a
    // click by text looks for.
    EXPECT_EQ(byPath["Form/Canvas/Go"]["text"], "注册");
    EXPECT_TRUE(byPath["Form/Canvas/Go"]["interactable"].get<bool>());
    EXPECT_FALSE(byPath["Form/Canvas/Off"]["interactable"].get<bool>());
    // The four numbers are x, y, width and height, as the pointer test uses them to find the
    // centre.
    EXPECT_EQ(byPath["Form/Canvas/Go"]["rect"].size(), 4u);

    EXPECT_TRUE(Ask({{"id", 2}, {"op", "click"}, {"text", "注册"}})["ok"].get<bool>());
    EXPECT_TRUE(Ask({{"id", 3}, {"op", "click"}, {"path", "Form/Canvas/Go"}})["ok"].get<bool>());
    // One click by text and one by path reached the same button.
    EXPECT_EQ(clicks, 2);
    // A disabled button is refused, by path and by text, and nothing runs.
    EXPECT_FALSE(Ask({{"id", 4}, {"op", "click"}, {"path", "Form/Canvas/Off"}})["ok"].get<bool>());
    EXPECT_FALSE(Ask({{"id", 5}, {"op", "click"}, {"text", "禁用"}})["ok"].get<bool>());
    // A hidden button is refused too.
    engine.GetWorld().Find("Canvas/Go")->SetActive(false);
    EXPECT_FALSE(Ask({{"id", 6}, {"op", "click"}, {"path", "Form/Canvas/Go"}})["ok"].get<bool>());
    // Still 2: none of the refused clicks ran the button's listener.
    EXPECT_EQ(clicks, 2);
}

TEST_F(DriverTest, InputFiresTheChangeNoticeAndLogsAreReadIncrementally) {
    Json first = Ask({{"id", 1}, {"op", "logs"}});
    // "next" is the position after the last line read. Passing it back as "since" leaves out
    // whatever the setup logged.
    std::size_t next = first["next"].get<std::size_t>();
    EXPECT_TRUE(Ask({{"id", 2}, {"op", "input"}, {"path", "Form/Canvas/Name"}, {"text", "小岛"}})["ok"].get<bool>());
    EXPECT_EQ(typed, "小岛");
    Ask({{"id", 3}, {"op", "click"}, {"text", "注册"}});
    Json logs = Ask({{"id", 4}, {"op", "logs"}, {"since", next}});
    // Exactly one line: neither the input nor the click request adds a log line of its own.
    ASSERT_EQ(logs["lines"].size(), 1u);
    EXPECT_EQ(logs["lines"][0]["text"], "pressed with 小岛");
    EXPECT_EQ(logs["lines"][0]["level"], "info");
    EXPECT_TRUE(Ask({{"id", 5}, {"op", "logs"}, {"since", logs["next"]}})["lines"].empty());
}

TEST_F(DriverTest, WaitStepsUntilItsConditionHoldsOrTheTimeOutPasses) {
    // The scene switches at the end of the frame that asked for it.
    engine.GetScenes().LoadScene("Other");
    Json held = Ask({{"id", 1}, {"op", "wait"}, {"until", {{"scene", "Other"}}}, {"timeout_s", 1}});
    EXPECT_TRUE(held["held"].get<bool>());
    // The fixture used frame 1, and a single further frame was enough for the switch, so the wait
    // stopped well before its one-second limit.
    EXPECT_EQ(held["frame"].get<int>(), 2);

    Json missed = Ask({{"id", 2}, {"op", "wait"}, {"until", {{"text", "never shown"}}}, {"timeout_s", 0.5}});
    EXPECT_FALSE(missed["held"].get<bool>());
    // Half a second is 30 frames. The wait can stop only between frames, so it may be off by one
    // frame, and the 1e-9 absorbs rounding.
    EXPECT_NEAR(missed["time"].get<double>() - held["time"].get<double>(), 0.5, 1.0 / 60 + 1e-9);

    // A log line counts only when written after the wait began.
    Log::Info("written before");
    auto& probe = engine.GetWorld().CreateGameObject("Probe");
    struct Later : Component {
        // The line comes 0.25 s after the component starts. The first wait below lasts 0.1 s and
        // ends before it; the second begins before it and has a full second, so the line falls
        // inside that wait.
        void Start() override { Invoke("line", [] { Log::Info("written later"); }, 0.25); }
    };
    probe.AddComponent<Later>();
    EXPECT_FALSE(Ask({{"id", 3}, {"op", "wait"}, {"until", {{"log", "written before"}}}, {"timeout_s", 0.1}})["held"]
                     .get<bool>());
    EXPECT_TRUE(Ask({{"id", 4}, {"op", "wait"}, {"until", {{"log", "written later"}}}, {"timeout_s", 1}})["held"]
                    .get<bool>());
}

// Runs `write` with stderr sent to /dev/null: ten thousand log lines would bury the test's output.
template <class Write>
void WithoutStderr(Write write) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    write();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
}

// The driver keeps the newest lines only: a read from an index that left the ring says how many
// it missed, indices keep counting every line, and a wait begun after the ring has turned over
// still sees a line written during it (and none written before it).
TEST_F(DriverTest, LogsPastTheRingReportWhatWasDroppedAndWaitStillFindsNewLines) {
    const std::size_t base = Ask({{"id", 1}, {"op", "logs"}})["next"].get<std::size_t>();
    constexpr std::size_t Burst = LogCapture::DefaultKeep + 50;
    WithoutStderr([] {
        for (std::size_t i = 0; i < Burst; ++i) Log::Info("burst " + std::to_string(i));
    });

    const Json all = Ask({{"id", 2}, {"op", "logs"}, {"since", 0}});
    EXPECT_EQ(all["dropped"].get<std::size_t>(), base + 50);
    ASSERT_EQ(all["lines"].size(), LogCapture::DefaultKeep);
    EXPECT_EQ(all["lines"][0]["text"], "burst 50");
    EXPECT_EQ(all["next"].get<std::size_t>(), base + Burst);

    const Json tail = Ask({{"id", 3}, {"op", "logs"}, {"since", base + Burst - 2}});
    EXPECT_EQ(tail["dropped"].get<std::size_t>(), 0u);
    ASSERT_EQ(tail["lines"].size(), 2u);
    EXPECT_EQ(tail["lines"][0]["text"], "burst " + std::to_string(Burst - 2));

    auto& probe = engine.GetWorld().CreateGameObject("Probe");
    struct Later : Component {
        void Start() override { Invoke("line", [] { Log::Info("after the turnover"); }, 0.25); }
    };
    probe.AddComponent<Later>();
    EXPECT_FALSE(Ask({{"id", 4}, {"op", "wait"}, {"until", {{"log", "burst 1"}}}, {"timeout_s", 0.1}})["held"]
                     .get<bool>());
    EXPECT_TRUE(Ask({{"id", 5}, {"op", "wait"}, {"until", {{"log", "after the turnover"}}}, {"timeout_s", 1}})["held"]
                    .get<bool>());
    const Json last = Ask({{"id", 6}, {"op", "logs"}, {"since", base + Burst}});
    EXPECT_EQ(last["dropped"].get<std::size_t>(), 0u);
    ASSERT_EQ(last["lines"].size(), 1u);
    EXPECT_EQ(last["lines"][0]["text"], "after the turnover");
}

TEST_F(DriverTest, BoxConditionSeesAShownMessageBoxWithoutMakingTheManager) {
    // The same request is sent three times: before the box exists, while it is shown and after it
    // is closed. The text is just a part of the message, so a partial match is enough.
    Json request = {{"id", 1}, {"op", "wait"}, {"until", {{"box", "断开"}}}, {"timeout_s", 0.1}};
    EXPECT_FALSE(Ask(request)["held"].get<bool>());
    // Looking for a box must not create the manager as a side effect, which would change the world
    // being observed.
    EXPECT_EQ(engine.GetWorld().FindObjectOfType<MsgBoxManager>(true), nullptr);

    MsgBoxManager::Instance(engine)->ShowMsgBox(EMsgBoxType::Info, MsgParam("提示", "与服务器断开连接", {}), false);
    EXPECT_TRUE(Ask(request)["held"].get<bool>());
    EXPECT_TRUE(Ask({{"id", 2}, {"op", "click"}, {"text", "确定"}})["ok"].get<bool>());
    // The click on the confirm button is given two frames to take the box away before the
    // condition is asked again.
    runner.Step(2);
    EXPECT_FALSE(Ask(request)["held"].get<bool>());
}

TEST_F(DriverTest, KeyTapIsDownForOneFrameThenUp) {
    Keyboard& keyboard = Keyboard::Of(engine);
    EXPECT_TRUE(Ask({{"id", 1}, {"op", "key"}, {"key", "F1"}})["ok"].get<bool>());
    // The request leaves the press for the next frame to deliver, so the key is read after a step.
    runner.Step(1);
    EXPECT_TRUE(keyboard.GetKeyDown("F1"));
    EXPECT_TRUE(keyboard.GetKey("F1"));
    // One frame later the release has come by itself: a tap needs no second request. GetKeyDown
    // and GetKeyUp hold for the frame of the change, GetKey for as long as the key is held.
    runner.Step(1);
    EXPECT_FALSE(keyboard.GetKeyDown("F1"));
    EXPECT_TRUE(keyboard.GetKeyUp("F1"));
    EXPECT_FALSE(keyboard.GetKey("F1"));
}

TEST_F(DriverTest, PadSetsAxesAndTapsButtons) {
    Gamepad& pad = Gamepad::Of(engine);
    EXPECT_TRUE(Ask({{"id", 1}, {"op", "pad"}, {"axis", "leftx"}, {"value", 0.8}})["ok"].get<bool>());
    // The axis value is there without a step, unlike the button edges below. It is stored as a
    // float, hence the float comparison with 0.8.
    EXPECT_FLOAT_EQ(pad.GetAxis("leftx"), 0.8f);
    EXPECT_TRUE(Ask({{"id", 2}, {"op", "pad"}, {"button", "a"}, {"phase", "tap"}})["ok"].get<bool>());
    runner.Step(1);
    EXPECT_TRUE(pad.GetButtonDown("a"));
    runner.Step(1);
    EXPECT_TRUE(pad.GetButtonUp("a"));
    EXPECT_FALSE(pad.GetButton("a"));
    // "down" without an "up" leaves the button pressed across frames, whereas the tap above
    // released itself on the second.
    EXPECT_TRUE(Ask({{"id", 3}, {"op", "pad"}, {"button", "start"}, {"phase", "down"}})["ok"].get<bool>());
    runner.Step(3);
    EXPECT_TRUE(pad.GetButton("start")) << "held until its up";
}

TEST_F(DriverTest, PointerTapOnAButtonPressesIt) {
    Json ui = Ask({{"id", 1}, {"op", "ui"}});
    Json rect;
    for (const auto& element : ui["elements"])
        if (element["path"] == "Form/Canvas/Go") rect = element["rect"];
    // The rectangle is indexed next, so a missing button has to end the test here.
    ASSERT_FALSE(rect.is_null());
    // The centre of the button. The listed rectangle and the pointer request share one coordinate
    // system, so nothing is converted.
    double x = rect[0].get<double>() + rect[2].get<double>() / 2, y = rect[1].get<double>() + rect[3].get<double>() / 2;
    Json down = Ask({{"id", 2}, {"op", "pointer"}, {"phase", "down"}, {"x", x}, {"y", y}});
    EXPECT_TRUE(down["ok"].get<bool>()) << down.dump();
    Ask({{"id", 3}, {"op", "pointer"}, {"phase", "up"}, {"x", x}, {"y", y}});
    // The down and up pair counts as a single click.
    EXPECT_EQ(clicks, 1);
}

// A list of ten 40-pixel rows ("行 0" ... "行 9") in a 100-pixel scroll view at the top left.
void AddRowList(World& world) {
    nlohmann::json rows = nlohmann::json::array();
    // All ten rows share the name "Row", so their paths differ only by the index that RowPath
    // writes.
    for (int i = 0; i < 10; ++i) {
        rows.push_back({{"name", "Row"},
                        {"components", {{{"type", "RectTransform"}}, {{"type", "UIImage"}}, {{"type", "UIButton"}}}},
                        {"children",
                         {{{"name", "Label"},
                           {"components",
                            {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                             {{"type", "UIText"}, {"text", "行 " + std::to_string(i)}}}}}}}});
    }
    // The view is 100 high with its top left corner at (20, 20) on the screen. The content grows
    // to fit its rows, 10 x 40 = 400, which leaves 300 to scroll.
    const nlohmann::json list = {
        {"name", "List"},
        {"components",
         {{{"type", "RectTransform"}, {"anchorMin", {0, 1}}, {"anchorMax", {0, 1}}, {"pivot", {0, 1}},
           {"anchoredPosition", {20, -20}}, {"sizeDelta", {200, 100}}},
          {{"type", "UIScrollView"}, {"content", "Content"}}}},
        {"children",
         {{{"name", "Content"},
           {"components",
            {{{"type", "RectTransform"}, {"anchorMin", {0, 1}}, {"anchorMax", {1, 1}}, {"pivot", {0.5, 1}},
              {"sizeDelta", {0, 0}}},
             {{"type", "UIGridLayout"}, {"cellSize", {200, 40}}, {"fitHeight", true}}}},
           {"children", rows}}}}};
    // The list passes through text so that it is built by the same template parser as the form,
    // and it goes under the existing canvas.
    auto source = Template::ParseText(list.dump(), "Test/List");
    ASSERT_TRUE(source);
    ASSERT_NE(world.Instantiate(*source, world.Find("Canvas")), nullptr);
}

// The first of several siblings with one name has no index: row 0 ends in "Row", row 3 in
// "Row[3]".
std::string RowPath(int i) {
    return "Form/Canvas/List/Content/" + (i == 0 ? std::string("Row") : "Row[" + std::to_string(i) + "]");
}

TEST_F(DriverTest, ClippedElementsAreReportedRefusedAndScrolledIntoView) {
    AddRowList(engine.GetWorld());
    // Asks afresh on every call, because visibility changes with scrolling; an earlier result
    // describes the old offset.
    auto elements = [&] {
        std::map<std::string, Json> byPath;
        const Json answer = Ask({{"id", 1}, {"op", "ui"}});
        for (const auto& element : answer["elements"]) byPath[element["path"].get<std::string>()] = element;
        return byPath;
    };
    auto ui = elements();
    EXPECT_EQ(ui["Form/Canvas/List"]["kind"], "scroll");
    // The most it can scroll is content minus view: 400 - 100 = 300.
    EXPECT_EQ(ui["Form/Canvas/List"]["scroll"], (Json{{"offset", {0, 0}}, {"max", {0, 300}}}));
    // Rows 0 and 1 show whole, row 2 its upper half, the rest not at all.
    struct Row {
        int Index;
        bool Visible;
        Json Clip;  // null: no "clip" field
    };
    // The view covers screen rows 20 to 120. Row 2 starts at 20 + 2 x 40 = 100 and would end at
    // 140, so its visible part is 200 x 20 at (20, 100). Row 3 starts at 140, already past the
    // edge.
    for (const Row& row : {Row{0, true, nullptr}, Row{1, true, nullptr}, Row{2, true, Json{20, 100, 200, 20}},
                          Row{3, false, nullptr}, Row{9, false, nullptr}}) {
        SCOPED_TRACE(row.Index);
        const Json& e = ui[RowPath(row.Index)];
        // Indexing the map with an unknown path yields null, so a wrong path stops here instead of
        // failing in the reads below.
        ASSERT_FALSE(e.is_null());
        EXPECT_EQ(e["visible"].get<bool>(), row.Visible);
        // "clipped" may be absent, which counts as false. It must be the opposite of "visible" in
        // every row tested.
        EXPECT_EQ(e.value("clipped", false), !row.Visible);
        EXPECT_EQ(e["interactable"].get<bool>(), row.Visible);
        EXPECT_EQ(e.contains("clip") ? e["clip"] : Json(nullptr), row.Clip);
    }

    // A row scrolled out of view cannot be clicked, by path or by text, nor waited for.
    Json refused = Ask({{"id", 2}, {"op", "click"}, {"path", RowPath(5)}});
    EXPECT_FALSE(refused["ok"].get<bool>());
    EXPECT_NE(refused["error"].get<std::string>().find("scrolled out of view"), std::string::npos);
    EXPECT_FALSE(Ask({{"id", 3}, {"op", "click"}, {"text", "行 5"}})["ok"].get<bool>());
    // A time-out of 0 asks about the present state without waiting for it to change.
    EXPECT_FALSE(Ask({{"id", 4}, {"op", "wait"}, {"until", {{"text", "行 5"}}}, {"timeout_s", 0}})["held"].get<bool>());

    // Scrolling by the element's path (the view or anything inside it) brings it in.
    Json scrolled = Ask({{"id", 5}, {"op", "scroll"}, {"path", RowPath(1)}, {"dy", -200}});
    ASSERT_TRUE(scrolled["ok"].get<bool>()) << scrolled.dump();
    // The request named a row, and the answer names the view that was scrolled for it.
    EXPECT_EQ(scrolled["view"], "Form/Canvas/List");
    // A negative dy moves towards the end of the list, so -200 gives offset 200. The view then
    // shows content from 200 to 300, and row 5, at 200 to 240, is whole.
    EXPECT_EQ(scrolled["offset"], (Json{0, 200}));
    EXPECT_TRUE(scrolled["moved"].get<bool>());
    EXPECT_TRUE(elements()[RowPath(5)]["visible"].get<bool>());
    EXPECT_TRUE(Ask({{"id", 6}, {"op", "click"}, {"text", "行 5"}})["ok"].get<bool>());
    // Past the end it stops at the end.
    scrolled = Ask({{"id", 7}, {"op", "scroll"}, {"path", "Form/Canvas/List"}, {"dy", -1000}});
    // 200 + 1000 would be 1200, so the offset is held at the limit of 300.
    EXPECT_EQ(scrolled["offset"], (Json{0, 300}));
    // Already at the end, so even one more pixel changes nothing; "moved" tells a client when to
    // stop scrolling.
    EXPECT_FALSE(Ask({{"id", 8}, {"op", "scroll"}, {"path", "Form/Canvas/List"}, {"dy", -1}})["moved"].get<bool>());
    // Navigation keys scroll it too.
    EXPECT_TRUE(Ask({{"id", 9}, {"op", "key"}, {"key", "Home"}})["ok"].get<bool>());
    EXPECT_EQ(elements()["Form/Canvas/List"]["scroll"]["offset"], (Json{0, 0}));

    struct Bad {
        Json Request;
        std::string ErrorContains;
    };
    // In order: no target, no distance, a distance of the wrong type, an element outside any
    // scroll view and a path that leads nowhere. The requests carry no id and are still answered.
    const Bad bad[] = {
        {{{"op", "scroll"}, {"dy", -10}}, "path"},
        {{{"op", "scroll"}, {"path", "Form/Canvas/List"}}, "dx"},
        {{{"op", "scroll"}, {"path", "Form/Canvas/List"}, {"dy", "down"}}, "number"},
        {{{"op", "scroll"}, {"path", "Form/Canvas/Go"}, {"dy", -10}}, "not in a scroll view"},
        {{{"op", "scroll"}, {"path", "Form/Canvas/Nowhere"}, {"dy", -10}}, "no UI element"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.Request.dump());
        Json answer = Ask(b.Request);
        EXPECT_FALSE(answer["ok"].get<bool>());
        EXPECT_NE(answer["error"].get<std::string>().find(b.ErrorContains), std::string::npos) << answer.dump();
    }
    engine.GetWorld().Find("Canvas/List")->SetActive(false);
    Json hidden = Ask({{"id", 10}, {"op", "scroll"}, {"path", "Form/Canvas/List"}, {"dy", -10}});
    // Reading with a default makes an answer without an error fail this check and print itself,
    // instead of throwing.
    EXPECT_NE(hidden.value("error", std::string()).find("hidden"), std::string::npos) << hidden.dump();
}

TEST_F(DriverTest, RoomQueriesAreEmptyBeforeARoomExists) {
    Json world = Ask({{"id", 1}, {"op", "world"}});
    // Without a room the query still answers, with empty lists, so a client needs no special case
    // before joining.
    EXPECT_TRUE(world["entities"].empty());
    EXPECT_TRUE(world["resources"].empty());
    EXPECT_TRUE(world["flyProps"].empty());
    EXPECT_TRUE(Ask({{"id", 2}, {"op", "player"}})["player"].is_null());
    // Waiting for an entity is accepted as well and simply runs out of time: 0.05 s is three
    // frames.
    EXPECT_FALSE(Ask({{"id", 3}, {"op", "wait"}, {"until", {{"entity", 5}}}, {"timeout_s", 0.05}})["held"].get<bool>());
}

TEST_F(DriverTest, RunAnswersLineByLineUntilQuit) {
    // The blank line must be skipped without an answer, and the step after "quit" must be left
    // alone.
    std::istringstream in("{\"id\":1,\"op\":\"step\"}\n\n{\"id\":2,\"op\":\"quit\"}\n{\"id\":3,\"op\":\"step\"}\n");
    std::ostringstream out;
    EXPECT_EQ(driver.Run(in, out), 0);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<Json> answers;
    while (std::getline(lines, line)) answers.push_back(Json::parse(line));
    // Two answers for three requests: the quit is itself answered before the loop ends.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1]["id"], 2);
    EXPECT_TRUE(driver.QuitRequested());
}

TEST_F(DriverTest, SoundsListsWhatStartedWithKindAndPositionFromAnIndexOn) {
    SoundManager& sounds = SoundManager::Create(engine.GetWorld());
    runner.Step(1);
    const Json before = Ask({{"id", 1}, {"op", "sounds"}});
    ASSERT_TRUE(before["ok"].get<bool>()) << before.dump();
    // Reading starts from here, so sounds begun before this point are not counted below.
    const auto mark = before["next"].get<std::size_t>();

    sounds.UIPlay(ESound::Click);
    sounds.Play(ESound::CutTree, {1.5f, 0.0f, -2.0f});
    // The frame runs before the list is asked for, so both sounds have had the chance to start.
    runner.Step(1);
    const Json after = Ask({{"id", 2}, {"op", "sounds"}, {"since", mark}});
    ASSERT_EQ(after["sounds"].size(), 2u) << after.dump();
    const Json& click = after["sounds"][0];
    EXPECT_EQ(click["name"], "btn_click");
    EXPECT_EQ(click["kind"], "Click");
    EXPECT_TRUE(click["position"].is_null()) << "an interface sound has no position";
    const Json& cut = after["sounds"][1];
    EXPECT_EQ(cut["name"], "cut_tree");
    EXPECT_EQ(cut["kind"], "CutTree");
    // These coordinates are exact in binary, so floats widened to double still compare equal.
    EXPECT_EQ(cut["position"], Json::array({1.5, 0.0, -2.0}));
    // The index moves on by one for each sound started, here by two.
    EXPECT_EQ(after["next"].get<std::size_t>(), mark + 2);
    // From "next" on there is nothing new.
    EXPECT_TRUE(Ask({{"id", 3}, {"op", "sounds"}, {"since", after["next"]}})["sounds"].empty());
}

}  // namespace
}  // namespace sw
