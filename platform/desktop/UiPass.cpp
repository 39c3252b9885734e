#include "platform/desktop/UiPass.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/desktop/DesktopInput.h"
#include "platform/desktop/ImGuiLayer.h"
#include "platform/desktop/TextureCache.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/UiTree.h"

namespace sw {

namespace {

// Tints of a button's picture (multiplied into its colour), the usual UI kit's defaults.
constexpr Color kHoverTint{1.1f, 1.1f, 1.06f, 1.0f};  // lighter under the mouse (clamped when packed)
constexpr Color kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};
constexpr Color kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
// Input fields: room between the frame and the text, and the placeholder's fade.
constexpr float kFieldPadding = 8.0f;
constexpr float kPlaceholderAlpha = 0.5f;

Color Times(Color a, Color b) {
    return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A};
}

std::uint32_t Packed(Color c) {
    const auto channel = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return IM_COL32(channel(c.R), channel(c.G), channel(c.B), channel(c.A));
}

PaintRect ToPaint(const Rect& r) {
    return {r.X, r.Y, r.W, r.H};
}

std::vector<PaintRun> RunsOf(const std::vector<TextRun>& runs, Color tint) {
    std::vector<PaintRun> out;
    out.reserve(runs.size());
    for (const TextRun& run : runs) out.push_back({run.Text, Packed(Times(run.Color, tint))});
    return out;
}

TextStyle StyleOf(ETextAlign align, float size) {
    static constexpr EPaintAlign kH[] = {EPaintAlign::Begin, EPaintAlign::Center, EPaintAlign::End};
    static constexpr EPaintAlign kV[] = {EPaintAlign::Begin, EPaintAlign::Center, EPaintAlign::End};
    const int index = static_cast<int>(align);
    return {size, kH[index % 3], kV[index / 3], true};
}

// Clips what is painted to `clip` until the guard ends (nothing when there is no clip).
class ClipGuard {
public:
    ClipGuard(ImDrawList* list, const std::optional<Rect>& clip) : list(clip ? list : nullptr) {
        if (this->list)
            this->list->PushClipRect(ImVec2(clip->X, clip->Y), ImVec2(clip->X + clip->W, clip->Y + clip->H), true);
    }
    ~ClipGuard() {
        if (list) list->PopClipRect();
    }
    ClipGuard(const ClipGuard&) = delete;
    ClipGuard& operator=(const ClipGuard&) = delete;

private:
    ImDrawList* list;
};

// A scroll view whose content is being painted; its scrollbars go above the content.
struct OpenView {
    std::string Prefix;  // the view's path and "/": its descendants' paths begin so
    const ScrollView* View;
    std::optional<Rect> Clip;  // what the views above it leave visible
};

void PaintBar(ImDrawList* list, const ScrollView::Bar& bar, const ScrollView& view) {
    const auto corner = [](const Rect& r) { return std::min(r.W, r.H) / 2; };
    const Rect& t = bar.Track;
    const Rect& h = bar.Thumb;
    list->AddRectFilled(ImVec2(t.X, t.Y), ImVec2(t.X + t.W, t.Y + t.H), Packed(view.TrackColor), corner(t));
    list->AddRectFilled(ImVec2(h.X, h.Y), ImVec2(h.X + h.W, h.Y + h.H), Packed(view.ScrollbarColor), corner(h));
}

void PaintBars(ImDrawList* list, const OpenView& open) {
    ClipGuard clip(list, open.Clip);
    if (auto bar = open.View->VerticalBar()) PaintBar(list, *bar, *open.View);
    if (auto bar = open.View->HorizontalBar()) PaintBar(list, *bar, *open.View);
}

EPaintFill FillOf(EFillMethod method) {
    switch (method) {
        case EFillMethod::Vertical:
            return EPaintFill::Vertical;
        case EFillMethod::Radial360:
            return EPaintFill::Radial360;
        case EFillMethod::Horizontal:
            break;
    }
    return EPaintFill::Horizontal;
}

}  // namespace

UiPass::UiPass(Engine& engine, ImGuiLayer& layer, const DesktopInput* input)
    : engine(engine),
      layer(layer),
      input(input),
      painter(layer),
      textures(std::make_unique<TextureCache>(engine.GetResources())) {}

UiPass::~UiPass() = default;

void UiPass::Render(const FrameView& view) {
    World& world = engine.GetWorld();
    const std::vector<UiElement> elements = UiTree::Elements(world);
    // Characters first: a text shown for the first time gets its glyphs in this very frame.
    for (const UiElement& e : elements) {
        if (e.TextPart) layer.RequestGlyphs(e.TextPart->Value);
        if (e.InputPart) layer.RequestGlyphs(e.InputPart->Shown());
    }
    layer.BeginFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const EventSystem* events = UiInput::Current(world);
    const InputField* focused = events ? events->Focused() : nullptr;

    // Views whose subtree is being painted, innermost last; a view's bars are painted when
    // the first element after its subtree comes (or at the end).
    std::vector<OpenView> open;
    const auto closeViews = [&](const std::string* path) {
        while (!open.empty() && (!path || !path->starts_with(open.back().Prefix))) {
            PaintBars(list, open.back());
            open.pop_back();
        }
    };

    for (const UiElement& e : elements) {
        closeViews(&e.Path);
        if (!e.Visible) continue;  // scrolled out of its view
        const ClipGuard clip(list, e.ClipRect);
        if (e.ScrollPart && e.ScrollPart->IsEnabled() && e.ScrollPart->ShowScrollbar) open.push_back({e.Path + "/", e.ScrollPart, e.ClipRect});
        const PaintRect rect = ToPaint(e.ScreenRect);
        GameObject* object = e.Object.Get();
        // A button tints its own picture and fades everything it shows when disabled.
        Color tint = Color::White();
        if (e.ButtonPart && object) {
            if (!e.ButtonPart->Interactable) {
                tint = kDisabledTint;
            } else if (input && input->IsPressed(*object)) {
                tint = kPressedTint;
            } else if (input && e.VisibleRect.Contains(input->MousePosition())) {
                tint = kHoverTint;
            }
        }
        if (e.ImagePart) {
            const Image& image = *e.ImagePart;
            FillStyle fill;
            if (image.Filled) {
                fill.Method = FillOf(image.FillMethod);
                fill.Amount = image.FillAmount;
                fill.Origin = fill.Method == EPaintFill::Radial360 ? 2 : 0;  // radial from the top, clockwise
            }
            PaintTexture texture;
            if (!image.Sprite.empty()) {
                if (unsigned id = textures->Get(image.Sprite)) {
                    // NOLINTNEXTLINE(performance-no-int-to-ptr): ImGui carries the GL texture name in its pointer-sized id.
                    texture.Id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
                }
            }
            if (!image.Filled && !texture.Id && (image.Rounding > 0 || image.Shadow || image.Border.A > 0)) {
                painter.Card(list, rect, Packed(Times(image.Color, tint)), image.Rounding * e.Scale,
                             Packed(Times(image.Border, tint)), image.BorderWidth * e.Scale, image.Shadow);
            } else {
                painter.Fill(list, rect, Packed(Times(image.Color, tint)), fill, texture);
            }
        }
        if (e.BarPart) {
            const Bar& bar = *e.BarPart;
            painter.Fill(list, rect, Packed(Times(bar.BackColor, tint)));
            FillStyle fill{bar.Vertical ? EPaintFill::Vertical : EPaintFill::Horizontal, bar.Normalized(), 0};
            painter.Fill(list, rect, Packed(Times(bar.FillColor, tint)), fill);
        }
        if (e.InputPart) {
            const InputField& field = *e.InputPart;
            Color color = field.TextColor;
            if (field.ShowsPlaceholder()) color.A *= kPlaceholderAlpha;
            if (!field.Interactable) color = Times(color, kDisabledTint);
            const float padding = kFieldPadding * e.Scale;
            const PaintRect inner{rect.X + padding, rect.Y, std::max(rect.W - 2 * padding, 0.0f), rect.H};
            const std::vector<PaintRun> runs = {{field.Shown(), Packed(color)}};
            const float size = e.TextPixelSize();
            TextStyle style{size, EPaintAlign::Begin, EPaintAlign::Center, false};
            painter.Text(list, inner, runs, style);
            // The caret after the typed text, blinking twice a second, while the field has the keyboard.
            if (&field == focused && std::fmod(view.Time, 1.0) < 0.5) {
                const float x = field.ShowsPlaceholder() ? 0.0f : painter.Layout(runs, style, 0)[0].Width;
                const float h = painter.LineHeight(size);
                const float top = rect.Y + (rect.H - h) / 2;
                list->AddLine(ImVec2(inner.X + x + 1, top), ImVec2(inner.X + x + 1, top + h),
                              Packed(field.TextColor), 2.0f);
            }
        }
        if (e.TextPart) {
            const Text& text = *e.TextPart;
            // A text inside a disabled button fades with it.
            Color textTint = Color::White();
            if (const Button* owner = object ? object->GetComponentInParent<Button>() : nullptr) {
                if (!owner->Interactable) textTint = kDisabledTint;
            }
            TextStyle style = StyleOf(text.Alignment, e.TextPixelSize());
            style.Ellipsis = text.Overflow == ETextOverflow::Ellipsis;
            painter.Text(list, rect, RunsOf(text.Runs(), textTint), style);
        }
    }
    closeViews(nullptr);
    if (overlay) overlay();
    layer.EndFrame();
}

}  // namespace sw
