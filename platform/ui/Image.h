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

    // Settings: "sprite", "color", "filled", "fillMethod" ("Horizontal", "Vertical", "Radial360"),
    // "fillAmount", "raycastTarget".
    void Configure(const nlohmann::json& settings);

    void SetFillAmount(float amount);
};

}  // namespace sw
