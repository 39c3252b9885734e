#include "screens/LayoutKit.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "screens/Skin.h"

namespace sw {

namespace {

constexpr Color ButtonColor{0.85f, 0.78f, 0.55f, 1};
constexpr Color ButtonBorder{0.55f, 0.45f, 0.25f, 1};

void Place(GameObject& object, const Anchors& anchors) {
    RectTransform* rect = object.GetComponent<RectTransform>();
    if (rect == nullptr) rect = &object.AddComponent<RectTransform>();
    rect->Layout.AnchorMin = anchors.Min;
    rect->Layout.AnchorMax = anchors.Max;
    rect->Layout.Pivot = anchors.Pivot;
    rect->Layout.AnchoredPosition = anchors.Position;
    rect->Layout.SizeDelta = anchors.Size;
}

}  // namespace

Anchors Anchors::At(glm::vec2 point, glm::vec2 size, glm::vec2 offset) {
    Anchors a;
    a.Min = a.Max = point;
    a.Position = offset;
    a.Size = size;
    return a;
}

Anchors Anchors::Span(glm::vec2 min, glm::vec2 max, float inset) {
    Anchors a;
    a.Min = min;
    a.Max = max;
    a.Size = {-2 * inset, -2 * inset};
    return a;
}

Anchors Anchors::Row(float y, float height, float sideInset) {
    Anchors a;
    a.Min = {0, y};
    a.Max = {1, y};
    a.Size = {-2 * sideInset, height};
    return a;
}

GameObject& LayoutKit::Layer(World& world, std::string name, int sortingOrder) {
    GameObject& root = world.CreateGameObject(std::move(name));
    Place(root, Anchors::Span({0, 0}, {1, 1}));
    auto& canvas = root.AddComponent<sw::Canvas>();
    canvas.SortingOrder = sortingOrder;
    canvas.ScaleWithScreen = true;
    GameObject& events = world.CreateGameObject("EventSystem");
    events.AddComponent<EventSystem>();
    return root;
}

GameObject& LayoutKit::Rect(World& world, std::string name, GameObject& parent, const Anchors& anchors) {
    GameObject& object = world.CreateGameObject(std::move(name), &parent);
    Place(object, anchors);
    return object;
}

Text& LayoutKit::Label(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                       std::string_view text, float fontSize, Color color) {
    GameObject& object = Rect(world, std::move(name), parent, anchors);
    Text& label = object.AddComponent<Text>();
    label.Value = std::string(text);
    label.FontSize = fontSize;
    label.Color = color;
    return label;
}

Image& LayoutKit::Panel(World& world, std::string name, GameObject& parent, const Anchors& anchors, Color color) {
    GameObject& object = Rect(world, std::move(name), parent, anchors);
    Image& image = object.AddComponent<Image>();
    image.Color = color;
    return image;
}

GridLayout& LayoutKit::ScrollGrid(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                                  glm::vec2 cellSize, glm::vec2 spacing, int cellsPerRow) {
    GameObject& view = Rect(world, std::move(name), parent, anchors);
    // Along the view's top edge, full width; the grid sets its height from its rows.
    Anchors top;
    top.Min = {0, 1};
    top.Max = {1, 1};
    top.Pivot = {0.5f, 1};
    top.Size = {0, 0};
    GameObject& content = Rect(world, "Content", view, top);
    GridLayout& grid = content.AddComponent<GridLayout>();
    grid.CellSize = cellSize;
    grid.Spacing = spacing;
    grid.CellsPerRow = cellsPerRow;
    grid.FitHeight = true;
    ScrollView& scroll = view.AddComponent<ScrollView>();
    scroll.Content = content.GetComponent<RectTransform>();
    return grid;
}

Button& LayoutKit::TextButton(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                              std::string_view label, float fontSize) {
    Image& background = Panel(world, std::move(name), parent, anchors, ButtonColor);
    background.Rounding = Skin::Rounding * 0.8f;
    background.Border = ButtonBorder;
    GameObject& object = background.GetGameObject();
    Button& button = object.AddComponent<Button>();
    Label(world, "Label", object, Anchors::Span({0, 0}, {1, 1}), label, fontSize);
    return button;
}

Image& LayoutKit::Card(Image& panel) {
    panel.Rounding = Skin::Rounding;
    panel.Border = Skin::Palette::PanelBorder;
    panel.Shadow = true;
    return panel;
}

}  // namespace sw
