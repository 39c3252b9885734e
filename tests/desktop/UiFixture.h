// A UI scene for the desktop tests: a panel with a Chinese prompt, a rich text with red
// runs, an input field, a button, a disabled button, a bar, a radial cooldown picture and a
// grid of cells, on a 640x360 screen; an event system takes the pointer input.
#pragma once

#include <string>

#include "platform/core/Engine.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace sw::test {

// Construct it with a running engine, then call Build once; until then the component pointers are
// null. The engine's world owns the objects, and this struct only points at them. The button
// listeners capture `this`, so the fixture must stay at the same address and outlive any click
// that is dispatched: do not copy or move it after Build.
struct UiFixture {
    static constexpr Color kPanel{0.25f, 0.25f, 0.25f, 1};
    static constexpr Color kGreen{0.1f, 0.6f, 0.2f, 1};
    static constexpr const char* kPrompt = "请输入名字";
    static constexpr const char* kMail = "你的 <color=red>木头</color>已经出售 获得  <color=red>30</color>金币";

    explicit UiFixture(Engine& engine) : engine(engine) {}

    // Places a y-down screen rectangle inside the top-left of its parent.
    GameObject& Node(GameObject& parent, const char* name, Rect screen) {
        auto& o = engine.GetWorld().CreateGameObject(name, &parent);
        // Anchors and pivot all sit at the parent's top-left corner, where the layout's y points
        // up, so the screen y is negated. The Ok button at {340, 110, 110, 44} gets position (340,
        // -110) and size (110, 44) inside the panel.
        o.AddComponent<RectTransform>().Layout = {{0, 1}, {0, 1}, {0, 1}, {screen.X, -screen.Y}, {screen.W, screen.H}};
        return o;
    }
    Text& TextAt(GameObject& parent, const char* name, Rect screen, const std::string& value, float size) {
        auto& text = Node(parent, name, screen).AddComponent<Text>();
        text.Value = value;
        text.Color = Color::White();
        text.FontSize = size;
        return text;
    }
    // Builds two objects: the button with its background image, and a child that carries the
    // label. Only the button is returned; the label is reachable through the object tree.
    Button& ButtonAt(GameObject& parent, const char* name, Rect screen, const char* label, Color color) {
        GameObject& o = Node(parent, name, screen);
        o.AddComponent<Image>().Color = color;
        auto& button = o.AddComponent<Button>();
        GameObject& caption = engine.GetWorld().CreateGameObject("Text", &o);
        auto& rect = caption.AddComponent<RectTransform>();
        // With the anchors at opposite corners, the zero size means no difference from the parent,
        // so the caption is as large as the button.
        rect.Layout = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};  // stretched over the button
        auto& text = caption.AddComponent<Text>();
        text.Value = label;
        text.Color = Color::White();
        text.FontSize = 22;
        return button;
    }

    // Call it once per world: a second call would add another event system and canvas and point
    // the members at the new objects.
    void Build() {
        engine.GetWorld().CreateGameObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = engine.GetWorld().CreateGameObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        // Leaves a margin of 20 on every side of the 640x360 screen. The rectangles below are
        // relative to this panel, not to the screen.
        panel = &Node(canvas, "Panel", {20, 20, 600, 320});
        panel->AddComponent<Image>().Color = kPanel;
        prompt = &TextAt(*panel, "Prompt", {20, 10, 560, 50}, kPrompt, 32);
        mail = &TextAt(*panel, "Mail", {20, 60, 560, 40}, kMail, 22);
        GameObject& field = Node(*panel, "Name", {20, 110, 300, 44});
        field.AddComponent<Image>().Color = Color::White();
        input = &field.AddComponent<InputField>();
        input->Placeholder = "名字";
        ok = &ButtonAt(*panel, "Ok", {340, 110, 110, 44}, "确定", kGreen);
        ok->OnClick.AddListener([this] { ++clicks; });
        cancel = &ButtonAt(*panel, "Cancel", {470, 110, 110, 44}, "取消", kGreen);
        cancel->Interactable = false;
        // Shares the counter with the Ok button, so a click that gets through to the disabled
        // button shows up as an extra count.
        cancel->OnClick.AddListener([this] { ++clicks; });
        GameObject& barObject = Node(*panel, "Hunger", {20, 180, 300, 20});
        bar = &barObject.AddComponent<Bar>();
        bar->FillColor = kGreen;
        bar->BackColor = Color::Black();
        bar->SetValue(0.6f);
        GameObject& cd = Node(*panel, "Cooldown", {340, 170, 60, 60});
        cooldown = &cd.AddComponent<Image>();
        cooldown->Color = Color::White();
        cooldown->Filled = true;
        cooldown->FillMethod = EFillMethod::Radial360;
        // With the radial method a quarter of the circle is shown, so covered and bare parts can
        // be told apart in a picture.
        cooldown->FillAmount = 0.25f;
        GameObject& gridObject = Node(*panel, "Grid", {20, 240, 300, 60});
        auto& grid = gridObject.AddComponent<GridLayout>();
        // Five cells of 50 and four gaps of 10 take 290 of the 300 units, so the cells fit in one
        // row.
        grid.CellSize = {50, 50};
        grid.Spacing = {10, 10};
        grid.CellsPerRow = 5;
        for (int i = 0; i < 5; ++i) {
            // The same placeholder rectangle serves for each cell, since placing and sizing them
            // is the grid's job.
            GameObject& cell = Node(gridObject, "Cell", {0, 0, 10, 10});
            cell.AddComponent<Image>().Color = Color{0.9f, 0.7f, 0.1f, 1};
        }
    }

    Engine& engine;
    // These pointers do not own anything, and they dangle once the world destroys the objects.
    GameObject* panel = nullptr;
    Text* prompt = nullptr;
    Text* mail = nullptr;
    InputField* input = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
    Bar* bar = nullptr;
    Image* cooldown = nullptr;
    // Total over both buttons' listeners.
    int clicks = 0;
};

}  // namespace sw::test
