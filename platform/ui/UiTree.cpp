// Walking the screen layers in drawing order, paths, look-ups, presses and hit tests.
#include "platform/ui/UiTree.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>
#include <string_view>
#include <unordered_map>

#include "platform/core/World.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"

namespace sw::UiTree {
namespace {

// Flattens the UI hierarchy into a list of described elements, and answers path look-ups, text
// searches, presses and hit tests from it. Elements sorts the outermost canvases, applies their
// grids, then walks each layer depth first, handing the path and the clip down. The list is
// rebuilt on each call and holds raw component pointers, so it must be used before the hierarchy
// changes. ClickText and HitTest read it backwards to meet the top-most element first. PathOf and
// Walk build paths separately, so their naming rules have to stay in step.
bool HasCanvasAbove(const GameObject& object) {
    for (const GameObject* p = object.GetParent(); p; p = p->GetParent())
        if (p->GetComponent<Canvas>()) return true;
    return false;
}

// Collects the outermost canvases at or below `object`. The search does not go below a canvas it
// has taken, so a nested canvas belongs to the layer around it. Without includeHidden, an inactive
// object cuts off its whole subtree.
void FindLayers(GameObject& object, bool includeHidden, std::vector<GameObject*>& layers) {
    if (!object.IsAlive() || (!includeHidden && !object.ActiveInHierarchy())) return;
    if (object.GetComponent<Canvas>() && !HasCanvasAbove(object)) {
        layers.push_back(&object);
        return;
    }
    for (GameObject* child : object.GetChildren()) FindLayers(*child, includeHidden, layers);
}

std::vector<GameObject*> LayersInOrder(const World& world, bool includeHidden) {
    std::vector<GameObject*> layers;
    for (GameObject* root : world.RootObjects()) FindLayers(*root, includeHidden, layers);
    // The sort has to be stable so that canvases of equal order keep the order they were found in.
    // Orders 5, 0, 5 come out as the second, the first, then the third canvas.
    std::stable_sort(layers.begin(), layers.end(), [](GameObject* a, GameObject* b) {
        return a->GetComponent<Canvas>()->SortingOrder < b->GetComponent<Canvas>()->SortingOrder;
    });
    return layers;
}

// What an object carries, found in one pass over its components. A listing of a long list
// spends its time here, so each component's type is classified once per type (by its
// type_info's address) and cast only to the parts it is.
struct Parts {
    Text* TextPart = nullptr;
    Image* ImagePart = nullptr;
    Button* ButtonPart = nullptr;
    Bar* BarPart = nullptr;
    InputField* InputPart = nullptr;
    Canvas* CanvasPart = nullptr;
    RectTransform* RectPart = nullptr;
    ScrollView* ScrollPart = nullptr;
    bool Grid = false;
    RectMask* MaskPart = nullptr;
};

enum : unsigned {
    TextBit = 1u << 0,
    ImageBit = 1u << 1,
    ButtonBit = 1u << 2,
    BarBit = 1u << 3,
    InputBit = 1u << 4,
    CanvasBit = 1u << 5,
    RectBit = 1u << 6,
    GridBit = 1u << 7,
    ScrollBit = 1u << 8,
    MaskBit = 1u << 9,
};

unsigned PartBits(Component& c) {
    static thread_local std::vector<std::pair<const std::type_info*, unsigned>> known;
    const std::type_info* type = &typeid(c);
    for (const auto& [seen, bits] : known)
        if (seen == type) return bits;
    unsigned bits = 0;
    if (dynamic_cast<Text*>(&c)) bits |= TextBit;
    if (dynamic_cast<Image*>(&c)) bits |= ImageBit;
    if (dynamic_cast<Button*>(&c)) bits |= ButtonBit;
    if (dynamic_cast<Bar*>(&c)) bits |= BarBit;
    if (dynamic_cast<InputField*>(&c)) bits |= InputBit;
    if (dynamic_cast<Canvas*>(&c)) bits |= CanvasBit;
    if (dynamic_cast<RectTransform*>(&c)) bits |= RectBit;
    if (dynamic_cast<GridLayout*>(&c)) bits |= GridBit;
    if (dynamic_cast<ScrollView*>(&c)) bits |= ScrollBit;
    if (dynamic_cast<RectMask*>(&c)) bits |= MaskBit;
    known.emplace_back(type, bits);
    return bits;
}

// The first live component of each kind, as GetComponent<T> would find it.
Parts PartsOf(const GameObject& o) {
    Parts p;
    for (const auto& owned : o.Components()) {
        Component& c = *owned;
        if (!c.IsAlive()) continue;
        const unsigned bits = PartBits(c);
        if (bits == 0) continue;
        if ((bits & TextBit) && !p.TextPart) p.TextPart = dynamic_cast<Text*>(&c);
        if ((bits & ImageBit) && !p.ImagePart) p.ImagePart = dynamic_cast<Image*>(&c);
        if ((bits & ButtonBit) && !p.ButtonPart) p.ButtonPart = dynamic_cast<Button*>(&c);
        if ((bits & BarBit) && !p.BarPart) p.BarPart = dynamic_cast<Bar*>(&c);
        if ((bits & InputBit) && !p.InputPart) p.InputPart = dynamic_cast<InputField*>(&c);
        if ((bits & CanvasBit) && !p.CanvasPart) p.CanvasPart = dynamic_cast<Canvas*>(&c);
        if ((bits & RectBit) && !p.RectPart) p.RectPart = dynamic_cast<RectTransform*>(&c);
        if ((bits & ScrollBit) && !p.ScrollPart) p.ScrollPart = dynamic_cast<ScrollView*>(&c);
        if (bits & GridBit) p.Grid = true;
        if ((bits & MaskBit) && !p.MaskPart && c.IsEnabled()) p.MaskPart = dynamic_cast<RectMask*>(&c);
    }
    return p;
}

// Only dead objects are skipped, so grids on inactive objects below a layer are applied as well.
void ApplyGrids(GameObject& object) {
    if (!object.IsAlive()) return;
    // Parents first: a grid inside a cell of another grid sees its cell's size.
    if (PartsOf(object).Grid)
        for (auto* grid : object.GetComponents<GridLayout>()) grid->Apply();
    for (GameObject* child : object.GetChildren()) ApplyGrids(*child);
}

// The first shown text at or below `object` (a button's caption).
const Text* FirstText(const GameObject& object) {
    if (!object.IsAlive()) return nullptr;
    if (auto* text = object.GetComponent<Text>(); text && object.ActiveInHierarchy()) return text;
    for (GameObject* child : object.GetChildren())
        if (auto* text = FirstText(*child)) return text;
    return nullptr;
}

// Looks for `fragment` in the shown texts at or below `object`. An inactive object ends the search
// of its branch, and a matching text that is scrolled out of view does not count. VisibleRect is
// asked last because it climbs the whole parent chain.
bool TextInsideContains(const GameObject& object, std::string_view fragment) {
    if (!object.IsAlive() || !object.ActiveInHierarchy()) return false;
    if (auto* text = object.GetComponent<Text>();
        text && text->Shown().find(fragment) != std::string::npos && VisibleRect(object))
        return true;
    for (GameObject* child : object.GetChildren())
        if (TextInsideContains(*child, fragment)) return true;
    return false;
}

// The object's name with its index among same-named earlier siblings ("Item[2]").
std::string Segment(const GameObject& node, const std::vector<GameObject*>& siblings) {
    // Dead siblings are not counted, as in Walk. Among "Item", "Bar", "Item" the last node gets
    // index 1 and becomes "Item[1]"; the first stays "Item".
    int index = 0;
    for (GameObject* s : siblings) {
        if (s == &node) break;
        if (s->IsAlive() && s->GetName() == node.GetName()) ++index;
    }
    return index == 0 ? node.GetName() : node.GetName() + "[" + std::to_string(index) + "]";
}

Rect ScreenRectOf(const GameObject& o) {
    if (auto* rect = o.GetComponent<RectTransform>()) return rect->ScreenRect();
    if (o.GetComponent<Canvas>()) {
        const glm::vec2 size = Screen::Size(o.GetEngine());
        return Rect{0, 0, size.x, size.y};
    }
    return Rect{};
}

// The clip a scroll view adds for what lies below it.
std::optional<Rect> ClipBelow(const ScrollView* view, const RectMask* mask, const Rect& rect, float scale,
                              const std::optional<Rect>& clip) {
    if (mask) {
        const Rect inside = mask->ClipOf(rect, scale);
        return clip ? RectMath::Intersect(*clip, inside) : inside;
    }
    const Rect& screenRect = rect;
    if (!view || !view->IsEnabled()) return clip;
    return clip ? RectMath::Intersect(*clip, screenRect) : screenRect;
}

UiElement Describe(GameObject& o, int layer, std::string path, const std::optional<Rect>& clip) {
    UiElement e;
    e.Path = std::move(path);
    e.Object = Handle<GameObject>(&o);
    e.Layer = layer;
    e.Active = o.ActiveInHierarchy();
    const Parts parts = PartsOf(o);
    e.TextPart = parts.TextPart;
    e.ImagePart = parts.ImagePart;
    e.ButtonPart = parts.ButtonPart;
    e.BarPart = parts.BarPart;
    e.InputPart = parts.InputPart;
    e.ScrollPart = parts.ScrollPart;
    e.MaskPart = parts.MaskPart;
    if (parts.CanvasPart) e.Kind = "canvas";
    else if (e.InputPart) e.Kind = "input";
    else if (e.ButtonPart) e.Kind = "button";
    else if (e.BarPart) e.Kind = "bar";
    else if (e.ScrollPart) e.Kind = "scroll";
    else if (e.TextPart) e.Kind = "text";
    else if (e.ImagePart) e.Kind = "image";
    else if (parts.Grid) e.Kind = "grid";
    else e.Kind = "rect";
    if (parts.RectPart) {
        const RectTransform::Placement placed = parts.RectPart->Place();
        e.ScreenRect = parts.RectPart->ScreenRectOf(placed);
        e.Scale = std::abs(placed.Scale.y);
    }
    else if (parts.CanvasPart)
        e.ScreenRect = Rect{0, 0, Screen::Size(o.GetEngine()).x, Screen::Size(o.GetEngine()).y};
    e.ClipRect = clip;
    e.VisibleRect = e.ScreenRect;
    if (clip) {
        if (auto part = RectMath::VisiblePart(e.ScreenRect, *clip)) {
            e.VisibleRect = *part;
        } else {
            e.VisibleRect = Rect{e.ScreenRect.X, e.ScreenRect.Y, 0, 0};
            e.ClippedOut = e.Active;
        }
    }
    e.Visible = e.Active && !e.ClippedOut;
    if (e.InputPart) {
        e.Interactable = e.Visible && e.InputPart->Interactable;
        e.Label = e.InputPart->Text();
    } else if (e.ButtonPart) {
        e.Interactable = e.Visible && e.ButtonPart->CanPress();
        if (const Text* caption = FirstText(o)) e.Label = caption->Shown();
    } else if (e.TextPart) {
        e.Label = e.TextPart->Shown();
    }
    return e;
}

// Paths and clips are built on the way down; each listing of children counts its names once,
// so a walk stays linear however many siblings share a name.
void Walk(GameObject& o, int layer, bool includeHidden, const std::string& path, const std::optional<Rect>& clip,
          std::vector<UiElement>& out) {
    if (!o.IsAlive() || (!includeHidden && !o.ActiveInHierarchy())) return;
    out.push_back(Describe(o, layer, path, clip));
    const std::optional<Rect> inner = ClipBelow(out.back().ScrollPart, out.back().MaskPart, out.back().ScreenRect,
                                                out.back().Scale, clip);
    const auto& children = o.GetChildren();
    std::unordered_map<std::string_view, int> seen;
    for (GameObject* child : children) {
        if (!child->IsAlive()) continue;
        const std::string& name = child->GetName();
        const int index = seen[name]++;
        Walk(*child, layer, includeHidden, path + "/" + (index == 0 ? name : name + "[" + std::to_string(index) + "]"),
             inner, out);
    }
}

// Images and texts take part only through RaycastTarget. A button or an input field counts even
// when it is not interactable, so it still blocks what lies beneath it.
bool CatchesTaps(const GameObject& o) {
    if (auto* image = o.GetComponent<Image>(); image && image->RaycastTarget) return true;
    if (auto* text = o.GetComponent<Text>(); text && text->RaycastTarget) return true;
    // A scroll view takes drags that begin on its empty space too.
    if (auto* view = o.GetComponent<ScrollView>(); view && view->IsEnabled()) return true;
    return o.GetComponent<Button>() || o.GetComponent<InputField>() ||
           o.GetComponent<PointerEvents>() != nullptr;
}

}  // namespace

std::string PathOf(const GameObject& object) {
    std::vector<std::string> parts;
    for (const GameObject* node = &object; node; node = node->GetParent()) {
        std::vector<GameObject*> siblings;
        if (const GameObject* parent = node->GetParent()) {
            siblings = parent->GetChildren();
        } else {
            // A root has no parent to list its siblings, so it is compared with the roots of its
            // own scene only. Same-named roots of two scenes do not affect each other's index.
            Scene scene = node->GetScene();
            for (GameObject* root : node->GetWorld().RootObjects())
                if (root->GetScene() == scene) siblings.push_back(root);
        }
        parts.push_back(Segment(*node, siblings));
    }
    std::string scene = object.GetScene().Name;
    // An unnamed scene still gets a first segment, so the path does not start with a slash.
    std::string path = scene.empty() ? "Scene" : scene;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += "/" + *it;
    return path;
}

std::vector<UiElement> Elements(const World& world, bool includeHidden) {
    std::vector<GameObject*> layers = LayersInOrder(world, includeHidden);
    for (GameObject* layer : layers) ApplyGrids(*layer);
    std::vector<UiElement> out;
    for (GameObject* layer : layers)
        Walk(*layer, layer->GetComponent<Canvas>()->SortingOrder, includeHidden, PathOf(*layer), std::nullopt, out);
    if (!layers.empty()) {
        const glm::vec2 screen = Screen::Size(layers.front()->GetEngine());
        for (UiElement& e : out) {
            const Rect& r = e.VisibleRect;
            e.Modal = e.Visible && e.Kind != "canvas" && r.X <= 0.5f && r.Y <= 0.5f && r.X + r.W >= screen.x - 0.5f &&
                      r.Y + r.H >= screen.y - 0.5f && e.Object && CatchesTaps(*e.Object);
        }
    }
    return out;
}

std::optional<Rect> VisibleRect(const GameObject& object) {
    if (!object.IsAlive() || !object.ActiveInHierarchy()) return std::nullopt;
    Rect visible = ScreenRectOf(object);
    for (const GameObject* node = object.GetParent(); node; node = node->GetParent()) {
        auto* view = node->GetComponent<ScrollView>();
        auto* mask = node->GetComponent<RectMask>();
        if ((!view || !view->IsEnabled()) && (!mask || !mask->IsEnabled())) continue;
        Rect clip = ScreenRectOf(*node);
        if (mask && mask->IsEnabled()) {
            const auto* rect = node->GetComponent<RectTransform>();
            clip = mask->ClipOf(clip, rect ? std::abs(rect->Place().Scale.y) : 1.0f);
        }
        auto part = RectMath::VisiblePart(visible, clip);
        if (!part) return std::nullopt;
        visible = *part;
    }
    return visible;
}

std::optional<UiElement> Find(const World& world, std::string_view path) {
    // Hidden elements are included so that ClickPath and SetInput can tell "is hidden" from "no UI
    // element".
    for (auto& e : Elements(world, true))
        if (e.Path == path) return e;
    return std::nullopt;
}

bool AnyTextContains(const World& world, std::string_view fragment) {
    // A button without a text of its own is passed over; its caption is an element further down
    // the list.
    for (const auto& e : Elements(world))
        if (e.Visible && (e.TextPart || e.InputPart) && e.Label.find(fragment) != std::string::npos) return true;
    return false;
}

UiResult ClickPath(World& world, std::string_view path) {
    auto e = Find(world, path);
    if (!e || !e->Object) return {false, "no UI element at " + std::string(path)};
    auto* button = e->Object->GetComponent<Button>();
    if (!button) return {false, std::string(path) + " is not a button"};
    // The checks run in a fixed order and the message names the first that fails, so a hidden
    // button that is also not interactable is reported as hidden.
    if (!e->Active) return {false, std::string(path) + " is hidden"};
    if (e->ClippedOut) return {false, std::string(path) + " is scrolled out of view"};
    if (!button->Interactable) return {false, std::string(path) + " is not interactable"};
    // Press repeats the interactable and active tests made above, so its result is not looked at.
    button->Press();
    return {true, {}};
}

UiResult ClickText(World& world, std::string_view text) {
    auto elements = Elements(world);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (!it->ButtonPart || !it->Interactable || !it->Object) continue;
        // Label holds only the first text inside the button; TextInsideContains also reaches the
        // others, such as a price below a title.
        if (it->Label.find(text) == std::string::npos && !TextInsideContains(*it->Object, text)) continue;
        // Returns right after the press, since a click handler may change the hierarchy and leave
        // `elements` out of date.
        it->Object->GetComponent<Button>()->Press();
        return {true, {}};
    }
    return {false, "no visible, interactable button with text '" + std::string(text) + "'"};
}

UiResult SetInput(World& world, std::string_view path, std::string_view text) {
    auto e = Find(world, path);
    if (!e || !e->Object) return {false, "no UI element at " + std::string(path)};
    auto* field = e->Object->GetComponent<InputField>();
    if (!field) return {false, std::string(path) + " is not an input field"};
    if (!e->Active) return {false, std::string(path) + " is hidden"};
    if (e->ClippedOut) return {false, std::string(path) + " is scrolled out of view"};
    if (!field->Interactable) return {false, std::string(path) + " is not interactable"};
    // Stored as given: CharacterLimit and Content are applied in InputField::Type, not in SetText.
    field->SetText(text);
    return {true, {}};
}

GameObject* HitTest(const World& world, glm::vec2 screenPoint) {
    auto elements = Elements(world);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        // A canvas is passed over even when it carries an image that takes taps.
        if (!it->Object || !it->Visible || it->Kind == "canvas") continue;
        // Uses the clipped rectangle, so the part of an element cut off by a scroll view does not
        // take the tap.
        if (it->VisibleRect.Contains(screenPoint) && CatchesTaps(*it->Object)) return it->Object.Get();
    }
    return nullptr;
}

}  // namespace sw::UiTree

namespace sw {

float UiElement::TextPixelSize() const {
    if (TextPart) return TextMetrics::PixelSize(TextPart->FontSize, Scale);
    if (InputPart) return TextMetrics::PixelSize(InputPart->FontSize, Scale);
    return 0;
}

std::optional<UiElement::TextFit> UiElement::MeasureText() const {
    if (!TextPart) return std::nullopt;
    const float size = TextPixelSize();
    const std::string shown = TextPart->Shown();
    TextFit fit;
    if (TextPart->Overflow == ETextOverflow::Ellipsis) {
        bool cut = false;
        const std::string_view kept = TextMetrics::FitWithEllipsis(shown, size, ScreenRect.W, cut);
        const TextMetrics::Measured m = TextMetrics::Measure(kept, size, 0, false);
        fit.Width = m.Width + (cut ? TextMetrics::Advance(0x2026, size) : 0);
        fit.Height = size * TextMetrics::LineFactor;
    } else {
        const TextMetrics::Measured m = TextMetrics::Measure(shown, size, ScreenRect.W, true);
        fit.Width = m.Width;
        fit.Height = m.Height;
    }
    // Half a pixel of slack: rects and advances are fractional.
    fit.Overflow = !shown.empty() && (fit.Width > ScreenRect.W + 0.5f || fit.Height > ScreenRect.H + 0.5f);
    return fit;
}

}  // namespace sw
