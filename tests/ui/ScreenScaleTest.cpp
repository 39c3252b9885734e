// Layers that scale with the screen, texts measured without a font, masks that clip, modal
// covers and Escape on the topmost closable panel: what the interface relies on to fit every
// window size.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/UiTree.h"
#include "screens/EscapeCloses.h"

namespace sw {
namespace {

struct ScaleCase {
    glm::vec2 Screen;
    float Scale;
    glm::vec2 Units;
};

TEST(ScreenScale, ShorterSideMatchesTheReferenceAndLandscapeKeepsItsWidth) {
    const ScaleCase cases[] = {
        {{1280, 720}, 1.0f, {1280, 720}},    {{720, 1280}, 1.0f, {720, 1280}},
        {{1920, 1080}, 1.5f, {1280, 720}},   {{2560, 1080}, 1.5f, {2560 / 1.5f, 720}},
        {{1024, 768}, 1024 / 1240.0f, {1240, 768 * 1240 / 1024.0f}},
        {{1080, 1920}, 1.5f, {720, 1280}},  // an upright phone of more pixels: no width rule
    };
    for (const ScaleCase& c : cases) {
        EXPECT_NEAR(Canvas::ScaleFor(c.Screen), c.Scale, 1e-4f) << c.Screen.x << "x" << c.Screen.y;
        EXPECT_NEAR(Canvas::Units(c.Screen).x, c.Units.x, 0.05f) << c.Screen.x << "x" << c.Screen.y;
        EXPECT_NEAR(Canvas::Units(c.Screen).y, c.Units.y, 0.05f) << c.Screen.x << "x" << c.Screen.y;
    }
}

class ScaledLayer : public ::testing::Test {
protected:
    GameObject& Layer(bool scales) {
        GameObject& layer = engine.GetWorld().CreateGameObject("Layer");
        layer.AddComponent<RectTransform>();
        layer.AddComponent<Canvas>().ScaleWithScreen = scales;
        return layer;
    }
    RectTransform& Element(GameObject& parent, const char* name, RectLayout layout) {
        auto& rect = engine.GetWorld().CreateGameObject(name, &parent).AddComponent<RectTransform>();
        rect.Layout = layout;
        return rect;
    }
    Engine engine;
};

TEST_F(ScaledLayer, ChildrenLayOutInUnitsAndLandInPixels) {
    Screen::SetSize(engine, {1920, 1080});
    GameObject& layer = Layer(true);
    // 10 units in from the top-right corner, 100 x 50 units.
    RectTransform& corner = Element(layer, "Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}});
    RectTransform& stretched = Element(layer, "Band", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40}});
    EXPECT_EQ(corner.ScreenRect(), (Rect{1920 - 165, 15, 150, 75}));
    EXPECT_EQ(stretched.ScreenRect(), (Rect{0, 1080 - 60, 1920, 60}));
    EXPECT_FLOAT_EQ(layer.GetComponent<RectTransform>()->Size().x, 1280);

    // Pointer positions are pixels: placing at a pixel and reading back agree.
    corner.SetScreenPosition({1000, 500});
    EXPECT_NEAR(corner.ScreenPosition().x, 1000, 1e-3f);
    EXPECT_NEAR(corner.ScreenPosition().y, 500, 1e-3f);

    // A layer that does not scale keeps one unit to the pixel.
    GameObject& plain = Layer(false);
    EXPECT_EQ(Element(plain, "Corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}}).ScreenRect(),
              (Rect{1920 - 110, 10, 100, 50}));
}

TEST_F(ScaledLayer, TextsAreMeasuredAtTheirPaintedSizeAndNeverBelowTheMinimum) {
    Screen::SetSize(engine, {1920, 1080});
    GameObject& layer = Layer(true);
    RectTransform& fits = Element(layer, "Fits", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 40}});
    Text& text = fits.GetGameObject().AddComponent<Text>();
    text.Value = "采集";  // two CJK characters at 24 units = 36 px
    text.FontSize = 24;
    auto element = UiTree::Find(engine.GetWorld(), "Scene/Layer/Fits");
    ASSERT_TRUE(element);
    EXPECT_FLOAT_EQ(element->TextPixelSize(), 36);
    auto fit = element->MeasureText();
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->Width, 2 * TextMetrics::Advance(U'采', 36), 0.01f);
    EXPECT_NEAR(fit->Width, 2 * 27.0f / 32 * 36, 0.01f) << "one em, baked at 32 px with whole-pixel advances";
    EXPECT_FALSE(fit->Overflow);

    // Too long for one line in a rect one line tall: it wraps, so it overflows downward.
    text.Value = "这是一段放不下的很长很长的文字";
    fit = UiTree::Find(engine.GetWorld(), "Scene/Layer/Fits")->MeasureText();
    EXPECT_TRUE(fit->Overflow);
    EXPECT_GT(fit->Height, 60);
    // One line ending in an ellipsis always fits its width.
    text.Overflow = ETextOverflow::Ellipsis;
    fit = UiTree::Find(engine.GetWorld(), "Scene/Layer/Fits")->MeasureText();
    EXPECT_FALSE(fit->Overflow);
    EXPECT_LE(fit->Width, 300.5f);

    EXPECT_FLOAT_EQ(TextMetrics::PixelSize(10, 1), TextMetrics::MinPixelSize);
    EXPECT_FLOAT_EQ(TextMetrics::PixelSize(20, 0.5f), TextMetrics::MinPixelSize);
}

struct WrapCase {
    const char* Text;
    float Width;
    int Lines;
};

TEST(TextMetrics, BreaksLinesAsThePainterDoes) {
    const WrapCase cases[] = {
        {"short", 500, 1},
        {"two words", TextMetrics::Measure("words", 20, 0, false).Width + 1, 2},  // "words" moves whole
        {"一二三四", 0.853f * 20 * 2 + 1, 2},                 // CJK breaks between any two
        {"一\n二", 500, 2},
    };
    for (const WrapCase& c : cases) EXPECT_EQ(TextMetrics::Measure(c.Text, 20, c.Width, true).Lines, c.Lines) << c.Text;
    bool cut = false;
    EXPECT_EQ(TextMetrics::FitWithEllipsis("海风吹过了岛屿", 20, 0.853f * 20 * 4, cut), "海风吹");
    EXPECT_TRUE(cut);
    EXPECT_EQ(TextMetrics::FitWithEllipsis("海风", 20, 100, cut), "海风");
    EXPECT_FALSE(cut);
}

TEST_F(ScaledLayer, AMaskClipsWhatLiesOutsideItsInsetAndAFullScreenCatcherIsModal) {
    Screen::SetSize(engine, {1280, 720});
    GameObject& layer = Layer(true);
    layer.AddComponent<RectMask>().Top = 170;
    RectTransform& high = Element(layer, "High", {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {100, 50}});
    high.GetGameObject().AddComponent<Text>().Value = "看不见";
    RectTransform& middle = Element(layer, "Middle", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}});
    middle.GetGameObject().AddComponent<Text>().Value = "看得见";
    EXPECT_FALSE(UiTree::AnyTextContains(engine.GetWorld(), "看不见"));
    EXPECT_TRUE(UiTree::AnyTextContains(engine.GetWorld(), "看得见"));

    RectTransform& cover = Element(layer, "Cover", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    cover.GetGameObject().AddComponent<Image>();
    // The cover lies under the mask too: only its part below the top strip shows, so it is
    // not over the whole screen.
    EXPECT_FALSE(UiTree::Find(engine.GetWorld(), "Scene/Layer/Cover")->Modal);
    GameObject& other = Layer(true);
    other.SetName("Boxes");
    Element(other, "Mask", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}).GetGameObject().AddComponent<Image>();
    bool found = false;
    for (const UiElement& e : UiTree::Elements(engine.GetWorld()))
        if (e.Path == "Scene/Boxes/Mask") found = e.Modal;
    EXPECT_TRUE(found);
}

class Closing : public ::testing::Test {
protected:
    Closing() : runner(engine) { engine.GetWorld().CreateGameObject("EventSystem").AddComponent<EventSystem>(); }
    GameObject& Panel(const char* name, int& closes) {
        GameObject& panel = engine.GetWorld().CreateGameObject(name);
        panel.AddComponent<RectTransform>();
        Button& close = engine.GetWorld().CreateGameObject("CloseBtn", &panel).AddComponent<Button>();
        close.GetGameObject().AddComponent<RectTransform>();
        close.OnClick.AddListener([&closes, &panel] {
            ++closes;
            panel.SetActive(false);
        });
        EscapeCloses::Add(panel, close);
        return panel;
    }
    void Escape() {
        Keyboard::Of(engine).Tap("Escape");
        runner.Step(2);
    }
    Engine engine;
    HeadlessRunner runner;
};

TEST_F(Closing, EscapeClosesTheTopmostPanelOnePerPress) {
    int settings = 0, market = 0;
    GameObject& first = Panel("Settings", settings);
    GameObject& second = Panel("Market", market);
    runner.Step(1);
    EXPECT_TRUE(EscapeCloses::Handled(engine));
    Escape();
    EXPECT_EQ(market, 1);
    EXPECT_EQ(settings, 0);
    EXPECT_FALSE(second.ActiveSelf());
    EXPECT_TRUE(first.ActiveSelf());
    Escape();
    EXPECT_EQ(settings, 1);
    EXPECT_FALSE(EscapeCloses::Handled(engine)) << "nothing is open: Escape goes on to the exit box";
}

TEST_F(Closing, EnterSubmitsAFieldAndLeavingTheFieldDoesNot) {
    GameObject& layer = engine.GetWorld().CreateGameObject("Layer");
    layer.AddComponent<RectTransform>();
    layer.AddComponent<Canvas>();
    GameObject& object = engine.GetWorld().CreateGameObject("Field", &layer);
    object.AddComponent<RectTransform>();  // 100 x 100 at the screen's centre
    InputField& field = object.AddComponent<InputField>();
    int submitted = 0, ended = 0;
    field.OnSubmit.AddListener([&](const std::string&) { ++submitted; });
    field.OnEndEdit.AddListener([&](const std::string&) { ++ended; });
    World& world = engine.GetWorld();
    const auto tap = [&world](glm::vec2 at) {
        UiInput::PointerDown(world, at);
        UiInput::PointerUp(world, at);
    };
    tap({640, 360});
    tap({10, 10});  // elsewhere: editing ends, nothing is submitted
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(submitted, 0);
    tap({640, 360});
    UiInput::Submit(world);  // Enter
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace sw
