// The read side and the input side of the UI: paths, drawing order, presses from tests and
// the driver, and pointer and typed input through the event system.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"

namespace sw {
namespace {

// Builds small canvases in a scene called Lobby and checks them from two sides: UiTree lists,
// finds and presses elements by path or text, while UiInput feeds pointer and typed input that
// needs an EventSystem in the world. The helpers place elements by y-down rectangles, matching the
// coordinates given to UiInput. The scene is loaded and one frame stepped before a test makes
// objects, and the expected paths start with that scene's name. Button presses are counted through
// int pointers owned by each test.
class UiTreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen size is set through a static call, not on the engine, so each test sets it
        // again; the rectangles and the y flips below count on a height of 600.
        Screen::SetSize({800, 600});
        engine.GetScenes().RegisterScene("Lobby", [](Engine&) {});
        engine.GetScenes().LoadScene("Lobby");
        engine.Step(1.0 / 60);
    }

    // Makes a root canvas; order decides which layer is drawn later and so gets the pointer first.
    GameObject& Layer(const char* name, int order) {
        auto& c = World().CreateGameObject(name);
        c.AddComponent<RectTransform>();
        c.AddComponent<Canvas>().SortingOrder = order;
        return c;
    }
    // Coordinates count from the parent's top-left corner, so they equal screen coordinates only
    // while the parent sits at the origin.
    GameObject& Node(GameObject& parent, const char* name, Rect screen) {
        // Places a y-down screen rectangle inside an 800x600 canvas.
        auto& o = World().CreateGameObject(name, &parent);
        auto& rect = o.AddComponent<RectTransform>();
        // Anchors and pivot are all at the top left, where the layout's y points up, hence the
        // minus: a rectangle at y 50 gets an anchored y of -50.
        rect.Layout = {{0, 1}, {0, 1}, {0, 1}, {screen.X, -screen.Y}, {screen.W, screen.H}};
        return o;
    }
    // The caption is a child object with its own Text, so pressing by text has to get from that
    // child to the button above it.
    Button& ButtonAt(GameObject& parent, const char* name, Rect screen, const char* label, int* clicks) {
        GameObject& o = Node(parent, name, screen);
        o.AddComponent<Image>();
        auto& button = o.AddComponent<Button>();
        GameObject& caption = Node(o, "Text", {0, 0, 10, 10});
        caption.AddComponent<Text>().Value = label;
        // The pointer is copied into the listener, so the counter must outlive the last press of
        // the button.
        button.OnClick.AddListener([clicks] { ++*clicks; });
        return button;
    }
    // The sw:: is needed because inside the class the plain name World means this method.
    sw::World& World() { return engine.GetWorld(); }

    Engine engine;
};

TEST_F(UiTreeFixture, PathsKindsAndDrawingOrder) {
    // Made first but with the higher order, so it must come out last in the list.
    GameObject& top = Layer("Top", 5);
    GameObject& hud = Layer("Hud", 0);
    GameObject& list = Node(hud, "List", {0, 0, 400, 400});
    for (int i = 0; i < 3; ++i)
        Node(list, "Item", {0, i * 50.0f, 100, 40}).AddComponent<Text>().Value = "row";
    Node(top, "Bar", {0, 0, 10, 10});
    GameObject& kept = Layer("Kept", 0);
    // The object leaves the Lobby scene, which changes the root of its path but not its place
    // among the layers of order 0.
    World().DontDestroyOnLoad(&kept);

    auto elements = UiTree::Elements(World());
    std::vector<std::string> paths;
    for (const auto& e : elements) paths.push_back(e.Path);
    // Layers by order (equal orders as made), parents before children, repeated names indexed.
    EXPECT_EQ(paths, (std::vector<std::string>{"Lobby/Hud", "Lobby/Hud/List", "Lobby/Hud/List/Item",
                                               "Lobby/Hud/List/Item[1]", "Lobby/Hud/List/Item[2]",
                                               "DontDestroyOnLoad/Kept", "Lobby/Top", "Lobby/Top/Bar"}));
    EXPECT_EQ(elements[0].Kind, "canvas");
    EXPECT_EQ(elements[2].Kind, "text");
    EXPECT_EQ(elements[3].Label, "row");
    EXPECT_EQ(elements[4].ScreenRect, (Rect{0, 100, 100, 40}));
    EXPECT_EQ(elements[7].Layer, 5);

    // The listing leaves the hidden row out, while Find still reaches it under the same index and
    // reports it as not visible.
    list.GetChild(1)->SetActive(false);
    EXPECT_EQ(UiTree::Elements(World()).size(), elements.size() - 1);
    auto hidden = UiTree::Find(World(), "Lobby/Hud/List/Item[1]");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_FALSE(hidden->Visible);
}

TEST_F(UiTreeFixture, ListedPathsMatchEachObjectsOwnPathAmongInterleavedNames) {
    GameObject& hud = Layer("Hud", 0);
    GameObject& list = Node(hud, "List", {0, 0, 400, 400});
    const char* names[] = {"A", "B", "A", "A", "B", "C", "A"};
    for (const char* name : names) Node(list, name, {0, 0, 10, 10});
    // Hidden before the first child is destroyed, because that removal shifts the positions: index
    // 2 is the second "A" only at this point.
    list.GetChild(2)->SetActive(false);  // a hidden sibling still holds its index
    World().DestroyImmediate(list.GetChild(0));  // a destroyed one does not

    std::vector<std::string> paths;
    // The true argument brings hidden elements into the listing, so all six remaining children are
    // compared.
    for (const auto& e : UiTree::Elements(World(), true)) {
        if (!e.Object || e.Object->GetParent() != &list) continue;
        EXPECT_EQ(e.Path, UiTree::PathOf(*e.Object));
        paths.push_back(e.Path.substr(std::string("Lobby/Hud/List/").size()));
    }
    // B, A, A, B, C, A remain; the hidden A keeps the plain name and the later ones become A[1]
    // and A[2].
    EXPECT_EQ(paths, (std::vector<std::string>{"B", "A", "A[1]", "B[1]", "C", "A[2]"}));
}

TEST_F(UiTreeFixture, PressesFromTheDriverAreRefusedWhenHiddenOrDisabled) {
    GameObject& hud = Layer("Hud", 0);
    int a = 0, b = 0;
    Button& ok = ButtonAt(hud, "BtnOk", {10, 10, 100, 40}, "确定", &a);
    ButtonAt(hud, "BtnBack", {10, 60, 100, 40}, "返回", &b);

    EXPECT_TRUE(UiTree::ClickPath(World(), "Lobby/Hud/BtnOk").Ok);
    // Found by its caption alone, without a path.
    EXPECT_TRUE(UiTree::ClickText(World(), "返回").Ok);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);

    ok.Interactable = false;
    auto refused = UiTree::ClickPath(World(), "Lobby/Hud/BtnOk");
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Error.find("not interactable"), std::string::npos);
    EXPECT_FALSE(UiTree::ClickText(World(), "确定").Ok);
    // Switched back on so that being hidden is the only reason left for the refusal.
    ok.Interactable = true;
    ok.GetGameObject().SetActive(false);
    EXPECT_NE(UiTree::ClickPath(World(), "Lobby/Hud/BtnOk").Error.find("hidden"), std::string::npos);
    EXPECT_FALSE(UiTree::ClickPath(World(), "Lobby/Hud/Nothing").Ok);
    EXPECT_FALSE(UiTree::ClickPath(World(), "Lobby/Hud").Ok);  // not a button
    // Still the one press from the start: a refused press must not reach the listeners.
    EXPECT_EQ(a, 1);
}

TEST_F(UiTreeFixture, ListenersRunInOrderAndMayChangeTheList) {
    GameObject& hud = Layer("Hud", 0);
    int clicks = 0;
    Button& button = ButtonAt(hud, "Btn", {0, 0, 10, 10}, "", &clicks);
    std::string order;
    // Adds to the list while the list is being run, so growing it must not disturb the running
    // pass or let the new entry join it.
    button.OnClick.AddListener([&] {
        order += "b";
        button.OnClick.AddListener([&] { order += "late"; });  // runs from the next press on
    });
    button.OnClick.AddListener([&] { order += "c"; });
    button.Press();
    EXPECT_EQ(order, "bc");
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTreeFixture, PointerInputNeedsAnEventSystem) {
    GameObject& hud = Layer("Hud", 0);
    int clicks = 0;
    ButtonAt(hud, "Btn", {100, 100, 100, 50}, "go", &clicks);
    // The point lies on the button, so the missing EventSystem is what makes these calls return
    // false.
    EXPECT_FALSE(UiInput::PointerDown(World(), {150, 120}));
    EXPECT_FALSE(UiInput::PointerUp(World(), {150, 120}));
    EXPECT_EQ(clicks, 0);

    World().CreateGameObject("EventSystem").AddComponent<EventSystem>();
    EXPECT_TRUE(UiInput::PointerDown(World(), {150, 120}));
    // Released at a different point that is still within the button (x 100 to 200, y 100 to 150),
    // which counts as a click.
    EXPECT_TRUE(UiInput::PointerUp(World(), {160, 130}));
    EXPECT_EQ(clicks, 1);
    // Down on the button, up outside it: no click.
    UiInput::PointerDown(World(), {150, 120});
    UiInput::PointerUp(World(), {500, 500});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTreeFixture, UpperLayerBlocksWhatLiesBehind) {
    World().CreateGameObject("EventSystem").AddComponent<EventSystem>();
    GameObject& hud = Layer("Hud", 0);
    int below = 0;
    ButtonAt(hud, "Btn", {100, 100, 100, 50}, "", &below);
    GameObject& top = Layer("Top", 10);
    GameObject& mask = Node(top, "Mask", {0, 0, 800, 600});
    // The mask has an image but no handler: being hit is enough to keep the press from the button
    // below.
    mask.AddComponent<Image>();
    UiInput::PointerDown(World(), {150, 120});
    UiInput::PointerUp(World(), {150, 120});
    EXPECT_EQ(below, 0);
    mask.SetActive(false);
    UiInput::PointerDown(World(), {150, 120});
    UiInput::PointerUp(World(), {150, 120});
    EXPECT_EQ(below, 1);
    // With the mask hidden, the point meets only the canvases, and they do not count as hits.
    EXPECT_EQ(UiTree::HitTest(World(), {700, 500}), nullptr);  // nothing catches taps there
}

TEST_F(UiTreeFixture, DragsGoToTheElementThatTookTheDown) {
    World().CreateGameObject("EventSystem").AddComponent<EventSystem>();
    GameObject& hud = Layer("Hud", 0);
    GameObject& pad = Node(hud, "Joystick", {0, 300, 300, 300});
    auto& events = pad.AddComponent<PointerEvents>();
    std::vector<std::string> seen;
    // Makes a callback that logs under a fixed word. The word is copied, since the parameter is
    // gone once note returns, while seen is shared by reference.
    auto note = [&](const char* what) {
        return [&seen, what](const PointerEventData& e) {
            seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(e.Position.x)) + "," +
                           std::to_string(static_cast<int>(e.Position.y)));
        };
    };
    events.Down = note("down");
    events.Drag = note("drag");
    events.Up = note("up");
    UiInput::PointerMove(World(), {50, 550});  // not pressed: nothing
    UiInput::PointerDown(World(), {50, 550});
    UiInput::PointerMove(World(), {700, 100});  // far outside: still the joystick's drag
    // The release also goes to the pad. Input is y-down and events are y-up: 600 - 550 = 50 for
    // the down, 600 - 100 = 500 here.
    UiInput::PointerUp(World(), {700, 100});
    // Positions are y-up screen pixels.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 50,50", "drag 700,500", "up 700,500"}));
}

TEST_F(UiTreeFixture, TypingGoesToTheFocusedField) {
    World().CreateGameObject("EventSystem").AddComponent<EventSystem>();
    GameObject& hud = Layer("Hud", 0);
    auto& name = Node(hud, "Name", {0, 0, 200, 40}).AddComponent<InputField>();
    auto& price = Node(hud, "Price", {0, 50, 200, 40}).AddComponent<InputField>();
    // The limit counts characters, not bytes: two Chinese characters and two letters fill it.
    name.CharacterLimit = 4;
    price.Content = EInputContent::Integer;
    std::vector<std::string> changes, ended;
    name.OnValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    name.OnEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });

    EXPECT_FALSE(UiInput::WantsText(World()));
    // The point is inside the Name field, so this press gives it the focus that the typing below
    // relies on.
    UiInput::PointerDown(World(), {10, 10});
    UiInput::PointerUp(World(), {10, 10});
    EXPECT_TRUE(UiInput::WantsText(World()));
    UiInput::TypeText(World(), "木材ab\x01xyz");  // 4 units: the rest is cut, controls dropped
    EXPECT_EQ(name.Text(), "木材ab");
    UiInput::Backspace(World());
    UiInput::Backspace(World());
    UiInput::Backspace(World());
    EXPECT_EQ(name.Text(), "木");
    EXPECT_EQ(changes.back(), "木");
    // One notice for the whole typed string and one for each of the three backspaces.
    EXPECT_EQ(changes.size(), 4u);

    UiInput::PointerDown(World(), {10, 60});  // focus moves: the first field's editing ends
    EXPECT_EQ(ended, (std::vector<std::string>{"木"}));
    // The letter and the point are dropped one by one and the rest is kept, so 3 and 5 join the
    // digits before them.
    UiInput::TypeText(World(), "-12a3.5");
    EXPECT_EQ(price.Text(), "-1235");

    // The driver sets a whole text and the change notice fires.
    EXPECT_TRUE(UiTree::SetInput(World(), "Lobby/Hud/Name", "张三丰").Ok);
    EXPECT_EQ(changes.back(), "张三丰");
    // The refused call leaves the earlier text in place, which is why the search below still finds
    // part of it.
    name.Interactable = false;
    EXPECT_FALSE(UiTree::SetInput(World(), "Lobby/Hud/Name", "x").Ok);
    EXPECT_TRUE(UiTree::AnyTextContains(World(), "张三"));
}

}  // namespace
}  // namespace sw
