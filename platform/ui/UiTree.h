// The read side of the UI, for backends, the driver and tests: every element of every
// screen layer in drawing order, with a stable path, its kind, what it shows, whether it is
// visible and pressable, and its screen rectangle; look-ups by path and by text; hit tests.
//
// Paths: the scene name, then object names from the root down, '/'-separated. A name that
// repeats among siblings gets an index from its second occurrence on ("Item", "Item[1]",
// "Item[2]"), so earlier siblings keep their paths as later ones are added. Objects kept
// across scene switches are under the scene name "DontDestroyOnLoad".
//
// Drawing order: layers (objects with a Canvas that have no Canvas above them) by ascending
// SortingOrder, equal orders in creation order; inside a layer depth first, parents before
// children, siblings in order. Later elements are drawn above earlier ones.
//
// Clipping: everything below a ScrollView shows only inside the view's rectangle (inside
// every such view above it). An element wholly outside is listed but not visible: it is not
// painted, not hit, not pressed and its text does not count as shown.
#pragma once

#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/ui/RectMath.h"

namespace sw {

class Bar;
class Button;
class GameObject;
class Image;
class InputField;
class RectMask;
class ScrollView;
class Text;
class World;

struct UiElement {
    std::string Path;
    // "canvas", "input", "button", "bar", "scroll", "text", "image", "grid", "rect"
    std::string Kind;
    Handle<GameObject> Object;
    Rect ScreenRect;            // pixels, top-left origin, y down, scales applied
    float Scale = 1;            // pixels per unit of its own layout (layer scale times object scales)
    int Layer = 0;              // SortingOrder of its canvas
    bool Active = false;        // active in the hierarchy
    bool ClippedOut = false;    // active, but wholly outside a scroll view above it
    bool Visible = false;       // active and not clipped out
    bool Interactable = false;  // a visible button or input field that takes presses
    // The area the scroll views above leave visible (none when there is no scroll view above)
    // and the part of ScreenRect inside it (ScreenRect itself when nothing clips it; empty
    // when clipped out).
    std::optional<Rect> ClipRect;
    Rect VisibleRect;
    bool PartlyClipped() const { return Visible && ClipRect && !(VisibleRect == ScreenRect); }
    // The parts on the object, null when absent. Valid until the tree changes (this frame).
    const Text* TextPart = nullptr;
    const Image* ImagePart = nullptr;
    const Button* ButtonPart = nullptr;
    const Bar* BarPart = nullptr;
    const InputField* InputPart = nullptr;
    const ScrollView* ScrollPart = nullptr;
    const RectMask* MaskPart = nullptr;  // clips what lies below it
    // Blocks the screen behind it: a visible element over the whole screen that catches taps
    // (a message box's mask). Set by Elements for the elements it lists.
    bool Modal = false;

    // What the element says: a text's shown string, an input's text; a button's label is the
    // first text inside it. Empty for the rest.
    std::string Label;

    // The pixel size its text or input is painted at (0 for neither).
    float TextPixelSize() const;
    // How much room its text takes as painted inside its rect, and whether that is more than the
    // rect holds (a one-line text ending in "…" always fits).
    struct TextFit {
        float Width = 0, Height = 0;
        bool Overflow = false;
    };
    std::optional<TextFit> MeasureText() const;
};

struct UiResult {
    bool Ok = false;
    std::string Error;
};

namespace UiTree {

// Lays out every grid, then lists the elements in drawing order (hidden ones too when asked).
std::vector<UiElement> Elements(const World& world, bool includeHidden = false);
std::optional<UiElement> Find(const World& world, std::string_view path);
std::string PathOf(const GameObject& object);

// True when a visible text (or input field) contains `fragment`.
bool AnyTextContains(const World& world, std::string_view fragment);

// The part of `object` on screen after the scroll views above it clip it; none when it is
// inactive or clipped out entirely.
std::optional<Rect> VisibleRect(const GameObject& object);

// Presses the button at `path`: refused when missing, hidden, scrolled out of view or not
// interactable.
UiResult ClickPath(World& world, std::string_view path);
// Presses the visible, interactable button whose label or any text inside it contains
// `text`; the top-most such button when several match.
UiResult ClickText(World& world, std::string_view text);
// Sets the text of the input field at `path` (fires its change notice); refused when
// missing, hidden, scrolled out of view or not interactable.
UiResult SetInput(World& world, std::string_view path, std::string_view text);

// The top-most visible element under a screen point (top-left origin, y down) that catches
// taps, or null. A point outside a scroll view never reaches what the view clips.
GameObject* HitTest(const World& world, glm::vec2 screenPoint);

}  // namespace UiTree
}  // namespace sw
