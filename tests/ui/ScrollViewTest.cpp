// Scroll views: what a view shows of a longer list, its ends (clamped or elastic), drags,
// flings, wheel and keys, its scrollbar, and clipping as the UI tree, hit tests and presses
// see it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiTree.h"

namespace sw {
namespace {

// Builds lists on an 800x600 screen, drives them through ScrollView and UiInput calls, and checks
// offsets, visible rows and recorded presses. The fixture supplies a scene with an event system
// and a canvas; List fills a view with buttons that log their index in `clicks`, and ShownItems
// reads from the UI tree which rows are on screen. In a view whose top is y 100, row i starts at
// 100 + 40 * i - offset, which gives the pointer positions used below. Offsets are often checked
// without a frame in between; frames are stepped where time matters, as for springs and coasting.
constexpr Rect kView{100, 100, 300, 200};  // screen pixels: five rows of 40
constexpr float kRow = 40;

class ScrollViewTest : public ::testing::Test {
protected:
    // The scene is loaded and stepped once before objects are made, so they belong to "Bag". That
    // name and "Canvas" are the first two parts of the paths the tests look up; renaming either
    // breaks ItemPath and ShownItems.
    void SetUp() override {
        Screen::SetSize({800, 600});
        engine.GetScenes().RegisterScene("Bag", [](Engine&) {});
        engine.GetScenes().LoadScene("Bag");
        engine.Step(kDt);
        World().CreateGameObject("EventSystem").AddComponent<EventSystem>();
        canvas = &Layer("Canvas", 0);
    }

    // A higher order lies on top: the key test uses order 10 to cover lists on the canvas of order
    // 0.
    GameObject& Layer(const char* name, int order) {
        auto& c = World().CreateGameObject(name);
        c.AddComponent<RectTransform>();
        c.AddComponent<Canvas>().SortingOrder = order;
        return c;
    }
    // A y-down screen rectangle inside the top-left corner of an 800x600 parent.
    GameObject& Node(GameObject& parent, const char* name, Rect screen) {
        auto& o = World().CreateGameObject(name, &parent);
        // Anchors and pivot all sit at the parent's top-left corner, and anchored y points up,
        // hence the minus. A rect of {100, 100, 300, 200} becomes position (100, -100) and size
        // (300, 200). Under a smaller parent, X and Y count from that parent's corner, not the
        // screen's.
        o.AddComponent<RectTransform>().Layout = {{0, 1}, {0, 1}, {0, 1}, {screen.X, -screen.Y}, {screen.W, screen.H}};
        return o;
    }
    // A view at `screen` whose content is a grid along its top edge, `count` buttons of one
    // row each ("Item 0", "Item 1"...), every press counted in `clicks`.
    ScrollView& List(GameObject& parent, const char* name, Rect screen, int count) {
        GameObject& view = Node(parent, name, screen);
        GameObject& content = World().CreateGameObject("Content", &view);
        // Stretched across the view's width and hung from its top edge by the pivot, so growth
        // goes downwards. The height starts at 0 and comes from the grid through FitHeight: 30
        // rows make 1200.
        content.AddComponent<RectTransform>().Layout = {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}};
        auto& grid = content.AddComponent<GridLayout>();
        // A cell as wide as the view leaves room for one per line, which makes the grid a list.
        grid.CellSize = {screen.W, kRow};
        grid.FitHeight = true;
        for (int i = 0; i < count; ++i) {
            GameObject& item = World().CreateGameObject("Item", &content);
            item.AddComponent<RectTransform>();
            item.AddComponent<Image>();
            // `i` is captured by value so each button logs its own row; `clicks` is reached
            // through the fixture and collects presses from all lists of a test.
            item.AddComponent<Button>().OnClick.AddListener([this, i] { clicks.push_back(i); });
            GameObject& label = World().CreateGameObject("Label", &item);
            label.AddComponent<RectTransform>().Layout = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
            label.AddComponent<Text>().Value = "Item " + std::to_string(i);
        }
        auto& scroll = view.AddComponent<ScrollView>();
        scroll.Content = content.GetComponent<RectTransform>();
        return scroll;
    }
    // All rows are named "Item", so the tree tells them apart by position: row 0 has the bare
    // name, row 5 is "Item[5]".
    std::string ItemPath(const char* list, int i) {
        return std::string("Bag/Canvas/") + list + "/Content/" + (i == 0 ? "Item" : "Item[" + std::to_string(i) + "]");
    }
    // The items of a list that are on screen, in order, and those only partly so.
    struct Shown {
        std::vector<int> Items, Partly;
    };
    // Counts rows by their place in the element list, which has to follow child order for the
    // index to equal the row number. The prefix also matches "Item[3]" and the labels below the
    // rows, so labels are skipped before counting.
    Shown ShownItems(const char* list) {
        Shown shown;
        const std::string prefix = std::string("Bag/Canvas/") + list + "/Content/Item";
        int index = -1;
        for (const UiElement& e : UiTree::Elements(World())) {
            if (!e.Path.starts_with(prefix) || e.Path.find("/Label") != std::string::npos) continue;
            // Counted before the visibility test: hidden rows must use up a number too, or the
            // first shown row would always come out as 0.
            ++index;
            if (!e.Visible) continue;
            shown.Items.push_back(index);
            if (e.PartlyClipped()) shown.Partly.push_back(index);
        }
        return shown;
    }
    // Down and up at one point with no move between, so it cannot turn into a drag.
    void Tap(glm::vec2 at) {
        UiInput::PointerDown(World(), at);
        UiInput::PointerUp(World(), at);
    }
    // Steps a fixed 1/60 second each time, so 60 frames are one second whatever the speed of the
    // machine.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(kDt);
    }
    // Both ends are included; a first above last gives an empty list.
    static std::vector<int> Range(int first, int last) {
        std::vector<int> out;
        for (int i = first; i <= last; ++i) out.push_back(i);
        return out;
    }
    sw::World& World() { return engine.GetWorld(); }

    static constexpr double kDt = 1.0 / 60;
    Engine engine;
    GameObject* canvas = nullptr;
    std::vector<int> clicks;
};

TEST_F(ScrollViewTest, ThirtyRowsInAViewOfFiveShowFiveAndScrollBetweenClampedEnds) {
    ScrollView& view = List(*canvas, "List", kView, 30);
    // 30 * 40 - 200 = 1000. No frame has run since the list was built, so the grid's size must
    // already be available here.
    EXPECT_EQ(view.MaxOffset(), glm::vec2(0, 30 * kRow - kView.H));

    struct Step {
        const char* What;
        std::function<bool()> Act;  // returns whether the content moved
        bool Moves;
        float Offset;
        std::vector<int> Items, Partly;
    };
    // The steps build on each other: each starts from the offset the one before left, so
    // reordering or removing one changes the numbers after it. Three notches add 3 * 40 to 20,
    // giving 140; the view then spans 140 to 340 of the content, cutting row 3 (120 to 160) and
    // row 8 (320 to 360). A page is the view less one row, 200 - 40 = 160, so PageUp goes from
    // 1000 to 840.
    const Step steps[] = {
        {"at the start", [] { return false; }, false, 0, Range(0, 4), {}},
        {"wheel down half a row", [&] { return view.Scroll({0, -20}); }, true, 20, Range(0, 5), {0, 5}},
        {"three notches down", [&] { return view.Wheel({0, -3}); }, true, 140, Range(3, 8), {3, 8}},
        {"End", [&] { return view.ScrollKey("End"); }, true, 1000, Range(25, 29), {}},
        {"further down", [&] { return view.ScrollKey("Down"); }, false, 1000, Range(25, 29), {}},
        {"far past the end", [&] { return view.Scroll({0, -5000}); }, false, 1000, Range(25, 29), {}},
        {"a page up", [&] { return view.ScrollKey("PageUp"); }, true, 840, Range(21, 25), {}},
        {"a row up", [&] { return view.ScrollKey("Up"); }, true, 800, Range(20, 24), {}},
        {"Home", [&] { return view.ScrollKey("Home"); }, true, 0, Range(0, 4), {}},
        {"far past the start", [&] { return view.Scroll({0, 5000}); }, false, 0, Range(0, 4), {}},
        {"sideways, which this list does not scroll", [&] { return view.ScrollKey("Right"); }, false, 0, Range(0, 4), {}},
        {"a key that is not for scrolling", [&] { return view.ScrollKey("Escape"); }, false, 0, Range(0, 4), {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        // Acts first, then the offset and rows are read. The return value tells whether anything
        // moved, so a known key at an end gives false just as an unknown key does.
        EXPECT_EQ(step.Act(), step.Moves);
        EXPECT_NEAR(view.Offset().y, step.Offset, 1e-3);
        EXPECT_NEAR(view.Offset().x, 0, 1e-3);
        const Shown shown = ShownItems("List");
        EXPECT_EQ(shown.Items, step.Items);
        EXPECT_EQ(shown.Partly, step.Partly);
    }
}

TEST_F(ScrollViewTest, OnlyWhatTheViewShowsCanBePressed) {
    ScrollView& view = List(*canvas, "List", kView, 30);
    view.Scroll({0, -20});  // row 0 is cut at the top, row 5 at the bottom (y 280..320)
    const auto row5 = UiTree::Find(World(), ItemPath("List", 5));
    ASSERT_TRUE(row5);
    // Row 5 starts at 100 + 200 - 20 = 280 and would end at 320; the view ends at 300, which
    // leaves 20 of its 40 pixels.
    EXPECT_EQ(row5->VisibleRect, (Rect{100, 280, 300, 20}));
    EXPECT_EQ(row5->ClipRect, kView);

    struct Case {
        const char* What;
        glm::vec2 At;
        std::vector<int> Clicked;
    };
    // With offset 20 the tapped rows lie at 280..320 (row 5), 360..400 (row 7), 80..120 (row 0)
    // and 160..200 (row 2). All points are inside their row's full rectangle, so an empty result
    // comes from the clip and not from a miss.
    const Case cases[] = {
        {"the shown half of row 5", {150, 290}, {5}},
        {"the cut-off half of row 5", {150, 310}, {}},
        {"row 7, below the view", {150, 390}, {}},
        {"the cut-off top of row 0, above the view", {150, 90}, {}},
        {"row 2, inside", {150, 190}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        clicks.clear();
        Tap(c.At);
        EXPECT_EQ(clicks, c.Clicked);
    }
    // A point outside the view never hits what it clips.
    EXPECT_EQ(UiTree::HitTest(World(), {150, 390}), nullptr);

    // The driver's presses follow the same rule, by path and by text.
    clicks.clear();
    // A refused press must say why, so that a script can tell a row that needs scrolling from a
    // wrong path.
    const UiResult hidden = UiTree::ClickPath(World(), ItemPath("List", 7));
    EXPECT_FALSE(hidden.Ok);
    EXPECT_NE(hidden.Error.find("scrolled out of view"), std::string::npos) << hidden.Error;
    EXPECT_FALSE(UiTree::ClickText(World(), "Item 7").Ok);
    // Of the labels "Item 0" to "Item 29" just one contains "Item 7", so a match could come from
    // no other row.
    EXPECT_FALSE(UiTree::AnyTextContains(World(), "Item 7"));
    EXPECT_TRUE(UiTree::ClickPath(World(), ItemPath("List", 5)).Ok) << "partly shown is pressable";
    EXPECT_TRUE(UiTree::ClickText(World(), "Item 2").Ok);
    // Covers the refused presses as well: had row 7 been clicked by path or by text, a 7 would
    // come first.
    EXPECT_EQ(clicks, (std::vector<int>{5, 2}));
}

TEST_F(ScrollViewTest, ADragMovesTheContentWithThePointerAndIsNoTap) {
    ScrollView& view = List(*canvas, "List", kView, 30);
    struct Case {
        const char* What;
        float MoveUp;  // pixels between down and up
        float Offset;
        std::vector<int> Clicked;
    };
    // Row 1 spans y 140 to 180. After the 60 pixel drag it has moved to 80..120 and the pointer is
    // released at 100, still over the same button, so the missing click shows that the drag
    // cancelled the press. The offset equals the full 60, so the distance used up by the threshold
    // is not lost.
    const Case cases[] = {
        {"a wobble below the drag threshold is a tap", 4, 0, {1}},
        {"a drag scrolls and presses nothing", 60, 60, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        view.SetOffset({0, 0});
        clicks.clear();
        UiInput::PointerDown(World(), {150, 160});  // row 1
        UiInput::PointerMove(World(), {150, 160 - c.MoveUp / 2});
        UiInput::PointerMove(World(), {150, 160 - c.MoveUp});
        // Read before the release and with no frame stepped, so inertia has no part in the number.
        EXPECT_NEAR(view.Offset().y, c.Offset, 1e-3);
        UiInput::PointerUp(World(), {150, 160 - c.MoveUp});
        EXPECT_EQ(clicks, c.Clicked);
        EXPECT_FALSE(view.IsDragging());
    }
}

TEST_F(ScrollViewTest, EndsStretchWhenElasticAndHoldWhenClamped) {
    struct Case {
        EScrollMovement Movement;
        bool Stretches;
    };
    for (const Case& c : {Case{EScrollMovement::Elastic, true}, Case{EScrollMovement::Clamped, false}}) {
        SCOPED_TRACE(c.Stretches ? "elastic" : "clamped");
        clicks.clear();
        for (GameObject* child : canvas->GetChildren()) World().Destroy(child);
        // The next list takes the same place and name, so the old one has to be gone before it is
        // built; otherwise it could take the pointer events.
        Frames(1);
        ScrollView& view = List(*canvas, "List", kView, 30);
        view.Movement = c.Movement;
        // Without inertia, the way back to the end is the one movement left after the release, and
        // a clamped view has none.
        view.Inertia = false;
        const float max = view.MaxOffset().y;
        struct End {
            const char* What;
            float Start;
            float PullDown;  // pointer movement, y down
            float Limit;
        };
        for (const End& end : {End{"the start", 0, 100, 0}, End{"the end", max, -100, max}}) {
            SCOPED_TRACE(end.What);
            view.SetOffset({0, end.Start});
            UiInput::PointerDown(World(), {150, 200});
            UiInput::PointerMove(World(), {150, 200 + end.PullDown});
            // The pointer stays down through these frames: an elastic end may spring back after
            // the release, not while it is held.
            Frames(3);  // held there
            // Negative before the start, positive past the end. Pulling down by 100 at the start
            // drags the content down and gives a negative stretch; pulling up at the end gives a
            // positive one.
            const float stretch = view.Offset().y - end.Limit;
            if (c.Stretches) {
                // Past the end, against resistance: less than the pull.
                EXPECT_GT(std::abs(stretch), 5.0f);
                EXPECT_LT(std::abs(stretch), 100.0f);
                EXPECT_EQ(stretch < 0, end.PullDown > 0);
            } else {
                EXPECT_NEAR(stretch, 0, 1e-3);
            }
            UiInput::PointerUp(World(), {150, 200 + end.PullDown});
            Frames(60);  // let go: back at the end, exactly
            EXPECT_NEAR(view.Offset().y, end.Limit, 1e-3);
        }
        EXPECT_TRUE(clicks.empty());
    }
}

TEST_F(ScrollViewTest, AFlungListCoastsToAStopWithinItsEnds) {
    struct Case {
        EScrollMovement Movement;
        float Speed;  // pixels per frame of the fling
        bool ReachesTheEnd;
    };
    // 10 pixels a frame is 600 a second and drags 80 in all, too little to coast to 1000. 60 a
    // frame is 3600 a second and drags 480, so the remaining 520 must come from coasting.
    const Case cases[] = {
        {EScrollMovement::Elastic, 10, false},
        {EScrollMovement::Clamped, 10, false},
        {EScrollMovement::Elastic, 60, true},
        {EScrollMovement::Clamped, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Speed) + (c.Movement == EScrollMovement::Elastic ? " elastic" : " clamped"));
        for (GameObject* child : canvas->GetChildren()) World().Destroy(child);
        Frames(1);
        ScrollView& view = List(*canvas, "List", kView, 30);
        view.Movement = c.Movement;
        glm::vec2 at{150, 290};
        UiInput::PointerDown(World(), at);
        for (int i = 0; i < 8; ++i) {
            at.y -= c.Speed;
            // One move per frame, so the view can work out a speed from distance over time. At 60
            // a frame the pointer ends at y 290 - 480 = -190, outside view and screen, and the
            // drag has to go on regardless.
            UiInput::PointerMove(World(), at);
            Frames(1);
        }
        UiInput::PointerUp(World(), at);
        // Taken before the next frame, so the growth checked after it is due to coasting alone.
        const float released = view.Offset().y;
        Frames(1);
        EXPECT_GT(view.Offset().y, released) << "it carries on after the release";
        // Ten seconds, enough for coasting and any spring back to finish. The speed is then
        // compared with exactly 0: it must come to rest, not just keep getting smaller.
        Frames(600);
        EXPECT_EQ(view.Velocity(), glm::vec2(0, 0));
        const float offset = view.Offset().y;
        EXPECT_GE(offset, 0.0f);
        EXPECT_LE(offset, view.MaxOffset().y + 1e-3f);
        if (c.ReachesTheEnd) {
            EXPECT_NEAR(offset, view.MaxOffset().y, 1e-3);
        } else {
            EXPECT_GT(offset, released);
            EXPECT_LT(offset, view.MaxOffset().y);
        }
        // A touch stops a coasting list where it is.
        view.SetOffset({0, 0});
        UiInput::PointerDown(World(), {150, 290});
        UiInput::PointerMove(World(), {150, 200});
        // This frame after a 90 pixel move gives the drag its speed; without it the second press
        // would have no motion to stop.
        Frames(1);
        UiInput::PointerUp(World(), {150, 200});
        // Pressed again with no frame since the release, so the offset held is the one the fling
        // would have started from.
        UiInput::PointerDown(World(), {150, 200});
        const float held = view.Offset().y;
        Frames(10);
        EXPECT_NEAR(view.Offset().y, held, 1e-3);
        // Lets go so that no press is still held when the next case destroys this list.
        UiInput::PointerUp(World(), {150, 200});
    }
}

TEST_F(ScrollViewTest, ContentThatShrinksBringsTheViewBackToItsEnd) {
    for (EScrollMovement movement : {EScrollMovement::Clamped, EScrollMovement::Elastic}) {
        SCOPED_TRACE(movement == EScrollMovement::Elastic ? "elastic" : "clamped");
        for (GameObject* child : canvas->GetChildren()) World().Destroy(child);
        Frames(1);
        ScrollView& view = List(*canvas, "List", kView, 30);
        view.Movement = movement;
        view.ScrollKey("End");
        // A reply that replaces the list with a shorter one.
        const auto& items = view.ContentRect()->GetGameObject().GetChildren();
        // Removes from row 10 to the tail, so rows 0 to 9 keep their places and the next loop can
        // use the same indexes. The view stood at 1000, far past the new end of 10 * 40 - 200 =
        // 200, and must come back by itself.
        for (std::size_t i = 10; i < items.size(); ++i) World().Destroy(items[i]);
        Frames(60);
        EXPECT_NEAR(view.MaxOffset().y, 10 * kRow - kView.H, 1e-3);
        EXPECT_NEAR(view.Offset().y, view.MaxOffset().y, 1e-3);
        // At 200 the view spans 200 to 400 of the content, which is rows 5 to 9 in full.
        EXPECT_EQ(ShownItems("List").Items, Range(5, 9));
        // Shorter than the view: it shows from the top and does not scroll.
        for (std::size_t i = 3; i < 10; ++i) World().Destroy(items[i]);
        Frames(60);
        // Three rows are 120 high in a view of 200. The largest offset is then 0, not -80, and a
        // scroll reports that nothing moved.
        EXPECT_NEAR(view.Offset().y, 0, 1e-3);
        EXPECT_FALSE(view.CanScroll());
        EXPECT_FALSE(view.Scroll({0, -100}));
    }
}

TEST_F(ScrollViewTest, TheScrollbarShowsTheShareAndPlaceOfWhatIsSeen) {
    ScrollView& view = List(*canvas, "List", kView, 30);
    auto bar = view.VerticalBar();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(view.HorizontalBar());
    const Rect track = bar->Track;
    // Inside the view, along its right edge.
    EXPECT_GE(track.X, kView.X);
    EXPECT_LE(track.X + track.W, kView.X + kView.W);
    EXPECT_GE(track.Y, kView.Y);
    EXPECT_LE(track.Y + track.H, kView.Y + kView.H);
    EXPECT_GT(track.X, kView.X + kView.W / 2);
    // The thumb covers the same share of its track as the view does of the content: 200 of 1200, a
    // sixth.
    EXPECT_NEAR(bar->Thumb.H, track.H * kView.H / (30 * kRow), 1e-3);
    EXPECT_NEAR(bar->Thumb.Y, track.Y, 1e-3);
    view.SetOffset({0, view.MaxOffset().y / 2});
    // Halfway, at offset 500, the centres of thumb and track meet whatever their lengths. The bar
    // is asked for again after each move, while the track taken at the start stays the reference.
    EXPECT_NEAR(view.VerticalBar()->Thumb.Y + view.VerticalBar()->Thumb.H / 2, track.Y + track.H / 2, 1e-3);
    view.ScrollKey("End");
    EXPECT_NEAR(view.VerticalBar()->Thumb.Y + view.VerticalBar()->Thumb.H, track.Y + track.H, 1e-3);

    // A list that fits has no bar; neither has a view that hides it.
    ScrollView& shortList = List(*canvas, "Short", {450, 100, 300, 200}, 3);
    EXPECT_FALSE(shortList.VerticalBar());
    view.ShowScrollbar = false;
    EXPECT_FALSE(view.VerticalBar());
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
    ScrollView& left = List(*canvas, "Left", {0, 100, 300, 200}, 30);
    ScrollView& right = List(*canvas, "Right", {400, 100, 300, 200}, 30);
    // A sideways strip of twelve 50-pixel cells in a 200-pixel view, inside the left list's
    // third row: it scrolls sideways, the list takes the vertical wheel over it.
    GameObject& row = *left.ContentRect()->GetGameObject().GetChildren()[2];
    GameObject& strip = Node(row, "Strip", {0, 0, 200, 40});
    GameObject& cells = World().CreateGameObject("Content", &strip);
    // Full height of the strip and attached to its left edge; the width starts at 0 and comes from
    // the grid through FitWidth.
    cells.AddComponent<RectTransform>().Layout = {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}};
    auto& grid = cells.AddComponent<GridLayout>();
    grid.CellSize = {50, 40};
    // Any number from 12 up keeps the cells in a single line: 12 * 50 = 600 wide, so 400 to scroll
    // in a strip of 200.
    grid.CellsPerRow = 100;
    grid.FitWidth = true;
    for (int i = 0; i < 12; ++i) World().CreateGameObject("Cell", &cells).AddComponent<RectTransform>();
    auto& sideways = strip.AddComponent<ScrollView>();
    sideways.Content = cells.GetComponent<RectTransform>();
    sideways.Horizontal = true;
    sideways.Vertical = false;
    EXPECT_EQ(sideways.ContentSize(), glm::vec2(600, 40));
    EXPECT_EQ(sideways.MaxOffset(), glm::vec2(400, 0));

    struct Case {
        const char* What;
        glm::vec2 At, Notches;
        bool Taken;
        glm::vec2 Left, Right, Strip;  // offsets afterwards
    };
    // Offsets carry over from case to case, so each row lists all three views and also proves that
    // the other two stayed put. Down is negative y, right is positive x, and a notch is 40. Once
    // the left list is at 80, its row 2 starts at 100 + 80 - 80 = 100, which is why the sideways
    // case points at y 120.
    const Case cases[] = {
        {"down over the left list", {100, 150}, {0, -1}, true, {0, 40}, {0, 0}, {0, 0}},
        {"down over the right list", {500, 150}, {0, -2}, true, {0, 40}, {0, 80}, {0, 0}},
        {"between the lists", {350, 150}, {0, -1}, false, {0, 40}, {0, 80}, {0, 0}},
        // Row 2 sits at 100 + 80 - 40 on screen now.
        {"down over the strip goes to its list", {50, 160}, {0, -1}, true, {0, 80}, {0, 80}, {0, 0}},
        {"sideways over the strip", {50, 120}, {2, 0}, true, {0, 80}, {0, 80}, {80, 0}},
        {"sideways over a list that cannot", {500, 150}, {1, 0}, false, {0, 80}, {0, 80}, {80, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(UiInput::Wheel(World(), c.At, c.Notches), c.Taken);
        EXPECT_NEAR(left.Offset().y, c.Left.y, 1e-3);
        EXPECT_NEAR(right.Offset().y, c.Right.y, 1e-3);
        EXPECT_NEAR(sideways.Offset().x, c.Strip.x, 1e-3);
    }
    // The strip's cells are clipped by the strip and by the list around it.
    left.SetOffset({0, 0});
    const auto cell = UiTree::Find(World(), "Bag/Canvas/Left/Content/Item[2]/Strip/Content/Cell[2]");
    ASSERT_TRUE(cell);
    // With the list back at 0, row 2 starts at 180 and the strip lies wholly inside the list's
    // view, so the overlap of both clips is the strip itself. The strip is still at 80, which puts
    // Cell[2] (100 to 150) at x 20 to 70.
    EXPECT_EQ(cell->ClipRect, (Rect{0, 180, 200, 40}));
    EXPECT_TRUE(cell->Visible);
    // Row 2 now spans 60 to 100 and just touches the view's top edge, which does not count as
    // visible.
    left.SetOffset({0, 120});  // row 2 is above the list's view now
    EXPECT_FALSE(UiTree::Find(World(), "Bag/Canvas/Left/Content/Item[2]/Strip/Content/Cell[2]")->Visible);

    // A strip on its own takes the vertical wheel sideways.
    strip.SetParent(canvas, false);
    // Placed at y 400 to 440, below both lists, so no vertical view lies under the pointer to take
    // the wheel first.
    strip.GetComponent<RectTransform>()->Layout = {{0, 1}, {0, 1}, {0, 1}, {0, -400}, {200, 40}};
    sideways.SetOffset({0, 0});
    EXPECT_TRUE(UiInput::Wheel(World(), {50, 420}, {0, -1}));
    EXPECT_NEAR(sideways.Offset().x, sideways.WheelStep, 1e-3);
}

TEST_F(ScrollViewTest, KeysGoToTheViewLastUsedOrElseTheTopMostUncovered) {
    ScrollView& left = List(*canvas, "Left", {0, 100, 300, 200}, 30);
    ScrollView& right = List(*canvas, "Right", {400, 100, 300, 200}, 30);
    EXPECT_TRUE(UiInput::ScrollKey(World(), "Down"));
    EXPECT_NEAR(right.Offset().y, right.KeyStep, 1e-3) << "the top-most: drawn last";
    // A plain tap on a row is enough to make the left list the one last used, though the right one
    // is still drawn on top.
    Tap({100, 150});
    EXPECT_TRUE(UiInput::ScrollKey(World(), "End"));
    EXPECT_NEAR(left.Offset().y, left.MaxOffset().y, 1e-3);
    EXPECT_NEAR(right.Offset().y, right.KeyStep, 1e-3);

    // A mask above both (a message box) leaves no view to take keys.
    GameObject& top = Layer("Top", 10);
    Node(top, "Mask", {0, 0, 800, 600}).AddComponent<Image>();
    // Having been used last does not help the left list: the mask covers the full screen, so the
    // key is not taken and the offset stays at the end.
    EXPECT_FALSE(UiInput::ScrollKey(World(), "Home"));
    EXPECT_NEAR(left.Offset().y, left.MaxOffset().y, 1e-3);
}

TEST_F(ScrollViewTest, TemplatesNameTheContentAndTheBehaviour) {
    // Has to run before the template is used, since it makes type names such as "UIScrollView"
    // known.
    RegisterUi(engine);
    // Must exist before Instantiate, so that the message about `inertia` is caught.
    LogCapture logs;
    auto source = Template::ParseText(R"({
        "name": "Strip",
        "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                        "anchoredPosition": [100, -100], "sizeDelta": [200, 50]},
                       {"type": "UIScrollView", "content": "Cells", "horizontal": true, "vertical": false,
                        "movement": "Clamped", "wheelStep": 25, "scrollbar": false, "inertia": "yes"}],
        "children": [{"name": "Cells",
                      "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                      "pivot": [0, 0.5], "sizeDelta": [0, 0]},
                                     {"type": "UIGridLayout", "cellSize": [50, 50], "cellsPerRow": 20,
                                      "fitWidth": true}],
                      "children": [{"name": "A", "components": [{"type": "RectTransform"}]},
                                   {"name": "B", "components": [{"type": "RectTransform"}]},
                                   {"name": "C", "components": [{"type": "RectTransform"}]},
                                   {"name": "D", "components": [{"type": "RectTransform"}]},
                                   {"name": "E", "components": [{"type": "RectTransform"}]},
                                   {"name": "F", "components": [{"type": "RectTransform"}]}]}]})",
                                      "Test/Strip");
    ASSERT_TRUE(source);
    GameObject* strip = World().Instantiate(*source, canvas);
    ASSERT_NE(strip, nullptr);
    auto* view = strip->GetComponent<ScrollView>();
    ASSERT_NE(view, nullptr);
    // The template gives the content as a name; it has to resolve to the RectTransform of the
    // child called that.
    EXPECT_EQ(view->ContentRect(), strip->Find("Cells")->GetComponent<RectTransform>());
    EXPECT_EQ(view->Movement, EScrollMovement::Clamped);
    EXPECT_FALSE(view->ShowScrollbar);
    EXPECT_TRUE(view->Inertia) << "a setting of the wrong shape is left as it was";
    EXPECT_TRUE(logs.Contains("setting 'inertia' has the wrong shape"));
    // Six cells of 50 are 300 wide in a strip of 200.
    EXPECT_EQ(view->MaxOffset(), glm::vec2(100, 0));
    EXPECT_TRUE(view->Scroll({0, -1}));  // the vertical wheel, sideways
    EXPECT_NEAR(view->Offset().x, 1, 1e-3);
    EXPECT_TRUE(view->Wheel({1, 0}));
    // Scroll counts in pixels and Wheel in notches: 1 pixel, then one notch of the template's
    // wheelStep, gives 1 + 25 = 26.
    EXPECT_NEAR(view->Offset().x, 26, 1e-3);
    EXPECT_TRUE(view->ScrollKey("End"));
    EXPECT_NEAR(view->Offset().x, 100, 1e-3);
    const auto last = UiTree::Find(World(), "Bag/Canvas/Strip/Cells/F");
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->Visible);
    // At offset 100 the strip shows 100 to 300 of the content: F lies at 250 to 300, while A ends
    // at 50.
    EXPECT_FALSE(UiTree::Find(World(), "Bag/Canvas/Strip/Cells/A")->Visible);
}

TEST_F(ScrollViewTest, ScrollIntoViewMovesTheLeastDistance) {
    ScrollView& view = List(*canvas, "List", kView, 30);
    const auto& items = view.ContentRect()->GetGameObject().GetChildren();
    struct Case {
        int Item;
        float Offset;
    };
    // Row 12 ends at 520: shown at the bottom. Row 3 starts at 120: shown at the top.
    // Row 10 is already in view then.
    for (const Case& c : {Case{12, 320}, Case{10, 320}, Case{3, 120}, Case{29, 1000}}) {
        SCOPED_TRACE(c.Item);
        // Each call starts from the offset the last one left, so the order matters: row 10 (400 to
        // 440) needs no move just because row 12 brought the view to 320..520. Row 29 ends at 1200
        // and gives 1000, the largest offset.
        view.ScrollIntoView(*items[static_cast<std::size_t>(c.Item)]);
        EXPECT_NEAR(view.Offset().y, c.Offset, 1e-3);
    }
    // The canvas is an ancestor of the view, not part of its content.
    EXPECT_FALSE(view.ScrollIntoView(*canvas)) << "not inside the view";
}

}  // namespace
}  // namespace sw
