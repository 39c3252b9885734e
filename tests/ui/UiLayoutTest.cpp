// Rect transforms on real objects: nested anchors and pivots, scales, screen positions, and
// grid layouts, read back as screen rectangles; template settings of the wrong shape.
#include <gtest/gtest.h>
#include <limits>
#include "platform/ui/Bar.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/UiTree.h"

namespace sw {
namespace {

class UiLayout : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize({800, 600}); }

    GameObject& Canvas() {
        auto& c = engine.GetWorld().CreateGameObject("Canvas");
        c.AddComponent<RectTransform>();
        c.AddComponent<sw::Canvas>();
        return c;
    }
    RectTransform& Element(GameObject& parent, const char* name, RectLayout layout) {
        auto& o = engine.GetWorld().CreateGameObject(name, &parent);
        auto& rect = o.AddComponent<RectTransform>();
        rect.Layout = layout;
        return rect;
    }

    Engine engine;
};

TEST_F(UiLayout, NestedAnchorsPivotsAndScale) {
    GameObject& canvas = Canvas();
    // A 400x300 panel centred, a child in its top-right corner, a stretched inset child.
    auto& panel = Element(canvas, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300}});
    auto& corner = Element(panel.GetGameObject(), "Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 20}});
    auto& inset = Element(panel.GetGameObject(), "Inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
    auto& bottom = Element(canvas, "Bottom", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 80}});

    EXPECT_EQ(panel.ScreenRect(), (Rect{200, 150, 400, 300}));
    EXPECT_EQ(corner.ScreenRect(), (Rect{540, 160, 50, 20}));
    EXPECT_EQ(inset.ScreenRect(), (Rect{220, 170, 360, 260}));
    EXPECT_EQ(bottom.ScreenRect(), (Rect{0, 510, 800, 80}));  // y down: 10 px above the lower edge

    // Scaling the panel about its (centre) pivot scales its children with it.
    panel.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    EXPECT_EQ(panel.ScreenRect(), (Rect{300, 225, 200, 150}));
    EXPECT_EQ(corner.ScreenRect(), (Rect{470, 230, 25, 10}));

    // A resize of the screen re-lays out the stretched strip.
    Screen::SetSize({1000, 600});
    EXPECT_EQ(bottom.ScreenRect(), (Rect{0, 510, 1000, 80}));
}

TEST_F(UiLayout, LocalAndScreenPositionsMoveThePivot) {
    GameObject& canvas = Canvas();
    auto& panel = Element(canvas, "Panel", {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200}});
    auto& knob =
        Element(panel.GetGameObject(), "Knob", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20}});
    // The panel's pivot (its lower-left corner) sits 300 left of and 200 below the centre.
    EXPECT_EQ(panel.LocalPosition(), glm::vec3(-300, -200, 0));
    panel.SetLocalPosition({0, 0, 0});
    EXPECT_EQ(panel.Layout.AnchoredPosition, glm::vec2(400, 300));
    // Screen positions are y-up pixels: the knob put under a pointer at (450, 320).
    knob.SetScreenPosition({450, 320});
    EXPECT_EQ(knob.ScreenPosition(), glm::vec2(450, 320));
    EXPECT_EQ(knob.ScreenRect(), (Rect{440, 600 - 330, 20, 20}));
}

TEST_F(UiLayout, GridPlacesActiveChildrenInRows) {
    GameObject& canvas = Canvas();
    auto& gridRect = Element(canvas, "Grid", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 10}});
    auto& grid = gridRect.GetGameObject().AddComponent<GridLayout>();
    grid.CellSize = {100, 50};
    grid.Spacing = {10, 5};
    grid.CellsPerRow = 3;
    grid.Padding = {4, 0, 6, 2};
    grid.FitHeight = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 6; ++i) {
        cells.push_back(&Element(gridRect.GetGameObject(), "Cell", {}));
        cells.back()->GetGameObject().AddComponent<Image>();
    }
    cells[1]->GetGameObject().SetActive(false);  // hidden cells take no place

    auto elements = UiTree::Elements(engine.GetWorld());  // lays out the grids first
    EXPECT_EQ(cells[0]->ScreenRect(), (Rect{4, 6, 100, 50}));
    EXPECT_EQ(cells[2]->ScreenRect(), (Rect{114, 6, 100, 50}));
    EXPECT_EQ(cells[3]->ScreenRect(), (Rect{224, 6, 100, 50}));
    EXPECT_EQ(cells[4]->ScreenRect(), (Rect{4, 61, 100, 50}));
    EXPECT_EQ(cells[5]->ScreenRect(), (Rect{114, 61, 100, 50}));
    // Two rows: padding 6 + 2, cells 2 x 50, one spacing of 5; the top edge stays put.
    EXPECT_EQ(gridRect.ScreenRect(), (Rect{0, 0, 400, 113}));
    EXPECT_FLOAT_EQ(grid.HeightFor(0), 8);
    EXPECT_EQ(grid.CellOffset(7), glm::vec2(114, 61 + 55));
}

}  // namespace
}  // namespace sw

namespace sw {
namespace {

// Bars and fills are set from server values divided by maxima: whatever arrives, they show 0..1.
TEST(UiFill, BarsAndFillsStayWithinZeroAndOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float In;
        float Shown;
    } cases[] = {{0.5f, 0.5f}, {nan, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}, {-3.0f, 0.0f}, {7.0f, 1.0f}};
    Engine engine;
    GameObject& o = engine.GetWorld().CreateGameObject("Bars");
    Bar& bar = o.AddComponent<Bar>();
    Image& image = o.AddComponent<Image>();
    for (const auto& c : cases) {
        bar.SetValue(c.In);
        image.SetFillAmount(c.In);
        EXPECT_EQ(bar.Normalized(), c.Shown) << c.In;
        EXPECT_EQ(image.FillAmount, c.Shown) << c.In;
    }
}

TEST(UiTemplate, SettingsOfTheWrongShapeAreReportedAndSkipped) {
    Engine engine;
    RegisterUi(engine);
    RegisterAudio(engine);
    LogCapture log;
    auto tpl = Template::ParseText(R"({"name": "Panel", "components": [
        {"type": "RectTransform", "sizeDelta": "big", "pivot": [0, 1]},
        {"type": "UIText", "text": "ok", "color": "#zz0000", "alignment": "Sideways", "fontSize": 18},
        {"type": "UIGridLayout", "padding": [1, "x", 2, 3], "cellsPerRow": 4},
        {"type": "AudioSource", "pitch": "fast", "loop": true}]})",
                                   "Panel");
    ASSERT_TRUE(tpl.has_value());
    GameObject* panel = engine.GetWorld().Instantiate(*tpl);
    ASSERT_NE(panel, nullptr);
    auto* rect = panel->GetComponent<RectTransform>();
    EXPECT_EQ(rect->Layout.SizeDelta, glm::vec2(100, 100));  // kept
    EXPECT_EQ(rect->Layout.Pivot, glm::vec2(0, 1));
    auto* text = panel->GetComponent<Text>();
    EXPECT_EQ(text->Value, "ok");
    EXPECT_FLOAT_EQ(text->FontSize, 18);
    EXPECT_EQ(text->Alignment, ETextAlign::MiddleCenter);
    EXPECT_EQ(panel->GetComponent<GridLayout>()->CellsPerRow, 4);
    auto* source = panel->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(source->Pitch, 1.0f);
    EXPECT_TRUE(source->Loop);
    EXPECT_EQ(log.CountContaining("wrong"), 4u);
    EXPECT_TRUE(log.Contains("unknown alignment 'Sideways'"));
}

}  // namespace
}  // namespace sw
