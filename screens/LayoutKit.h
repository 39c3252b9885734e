// Small helpers the front-end layouts are written with: a screen layer, and elements placed by
// anchors (fractions of the parent) plus offsets in pixels, so one layout fits a landscape
// 1280x720 screen and a phone-shaped 720x1280 one alike.
#pragma once

#include "platform/ui/Color.h"

#include <glm/vec2.hpp>

#include <string>
#include <string_view>

namespace sw {

class Button;
class Engine;
class GameObject;
class GridLayout;
class Image;
class Text;
class World;

struct Anchors {
    glm::vec2 Min{0.5f, 0.5f};
    glm::vec2 Max{0.5f, 0.5f};
    glm::vec2 Pivot{0.5f, 0.5f};
    glm::vec2 Position{0, 0};  // pivot offset from the anchors' reference point
    glm::vec2 Size{100, 100};  // size beyond the anchors' span

    // Centred on a point of the parent, of a fixed size.
    static Anchors At(glm::vec2 point, glm::vec2 size, glm::vec2 offset = {0, 0});
    // Stretched between two points of the parent, inset by `inset` pixels on every side.
    static Anchors Span(glm::vec2 min, glm::vec2 max, float inset = 0);
    // Full width of the parent at height fraction `y`, `height` pixels tall, inset sideways.
    static Anchors Row(float y, float height, float sideInset = 0);

    Anchors WithPosition(glm::vec2 position) const {
        Anchors moved = *this;
        moved.Position = position;
        return moved;
    }
    Anchors WithPivot(glm::vec2 pivot) const {
        Anchors moved = *this;
        moved.Pivot = pivot;
        return moved;
    }
};

class LayoutKit {
public:
    // A scene's screen layer (covering the screen) and its UI input dispatcher.
    static GameObject& Layer(World& world, std::string name, int sortingOrder = 0);
    // An empty element (a container) placed by `anchors`.
    static GameObject& Rect(World& world, std::string name, GameObject& parent, const Anchors& anchors);
    static Text& Label(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                       std::string_view text, float fontSize = 28, Color color = Color::Black());
    static Image& Panel(World& world, std::string name, GameObject& parent, const Anchors& anchors, Color color);
    // A list that scrolls down: a scroll view `name` placed by `anchors`, clipping its child
    // "Content", a grid as wide as the view that grows downward with its cells. Returns the
    // grid; the entries go under its object.
    static GridLayout& ScrollGrid(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                                  glm::vec2 cellSize, glm::vec2 spacing, int cellsPerRow = 1);
    // A button with a background and a text child "Label".
    static Button& TextButton(World& world, std::string name, GameObject& parent, const Anchors& anchors,
                              std::string_view label, float fontSize = 28);
    // The skin's panel look on an image: rounded corners, a light border and a soft shadow.
    static Image& Card(Image& panel);
};

}  // namespace sw
