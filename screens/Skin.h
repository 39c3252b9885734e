// The interface's look in one place: a palette, three text sizes and the icons drawn by the
// content generator (tools/meshgen, "UI/Icons/..."). Layouts name these instead of numbers, so
// every screen speaks the same visual language. Sizes are layout units of a layer that scales
// with the screen (Canvas::ScaleWithScreen); the painter never draws a text below
// TextMetrics::MinPixelSize.
#pragma once

#include "platform/ui/Color.h"

namespace sw::Skin {

// Text sizes: titles of panels and boxes, body text and buttons, captions and small print.
inline constexpr float Title = 32;
inline constexpr float Body = 24;
inline constexpr float Small = 20;

namespace Palette {
inline constexpr Color Panel{0.12f, 0.24f, 0.28f, 1};
inline constexpr Color PanelBorder{0.55f, 0.75f, 0.78f, 1};
inline constexpr Color Ink{0.1f, 0.1f, 0.1f, 1};
inline constexpr Color SubtleInk{0.3f, 0.3f, 0.3f, 1};
inline constexpr Color LightInk{1, 1, 1, 1};
inline constexpr Color Button{0.88f, 0.80f, 0.56f, 1};
inline constexpr Color Gold{1, 0.85f, 0.3f, 1};
inline constexpr Color Gem{0.5f, 0.85f, 1, 1};
inline constexpr Color Caption{0.95f, 0.93f, 0.85f, 1};
}  // namespace Palette

// Corner radius of panels and buttons, and the shadow under panels, in pixels at scale 1.
inline constexpr float Rounding = 10;
inline constexpr float ShadowSize = 8;

inline constexpr const char* GoldIcon = "UI/Icons/gold";
inline constexpr const char* GemIcon = "UI/Icons/gem";
inline constexpr const char* AttackIcon = "UI/Icons/attack";
inline constexpr const char* OperateIcon = "UI/Icons/operate";
inline constexpr const char* BagIcon = "UI/Icons/bag";
inline constexpr const char* MarketIcon = "UI/Icons/market";
inline constexpr const char* SettingsIcon = "UI/Icons/settings";
inline constexpr const char* LeaveIcon = "UI/Icons/leave";

}  // namespace sw::Skin
