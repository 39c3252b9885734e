// A UI picture: a sprite (resource path, empty for a plain colour), a tint colour and a
// fill amount for bars and cooldown overlays. An image catches taps over its rect unless
// RaycastTarget is cleared: a full-screen image is how a mask blocks what lies behind it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Color.h"

namespace sw {

enum class EFillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component {
public:
    std::string Sprite;  // e.g. "Props/Texture/stone"; empty paints a plain rect
    sw::Color Color = Color::White();
    bool Filled = false;  // false: the whole rect; true: FillAmount of it
    EFillMethod FillMethod = EFillMethod::Horizontal;
    float FillAmount = 1.0f;  // 0..1, clamped when set through SetFillAmount
    bool RaycastTarget = true;
    // The look of a plain (sprite-less, unfilled) rect: corner radius in layout units, a border
    // of `BorderWidth` units in `Border` (none when clear), a soft shadow under it.
    float Rounding = 0;
    sw::Color Border{0, 0, 0, 0};
    float BorderWidth = 1.5f;
    bool Shadow = false;

    // Settings: "sprite", "color", "filled", "fillMethod" ("Horizontal", "Vertical", "Radial360"),
    // "fillAmount", "raycastTarget", "rounding", "border", "borderWidth", "shadow".
    void Configure(const nlohmann::json& settings);

    void SetFillAmount(float amount);
};

}  // namespace sw
