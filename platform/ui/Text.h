// A UI text: its string (with `<color=…>` rich-text tags when RichText is set), colour,
// font size and alignment inside its rect. Backends paint Runs(); tests read Value().
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Color.h"
#include "platform/ui/RichText.h"

namespace sw {

enum class ETextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// What a text does when it is wider than its rect: break into lines at the rect's width, or stay
// on one line cut short with "…" (names over heads).
enum class ETextOverflow { Wrap, Ellipsis };

class Text : public Component {
public:
    std::string Value;  // as set, markup included
    sw::Color Color = Color::Black();
    float FontSize = 24;
    ETextAlign Alignment = ETextAlign::MiddleCenter;
    bool RichText = true;
    bool RaycastTarget = false;  // texts do not catch taps unless asked to
    ETextOverflow Overflow = ETextOverflow::Wrap;

    // Settings: "text", "color", "fontSize", "alignment" (e.g. "MiddleCenter"), "richText",
    // "raycastTarget", "overflow" ("Wrap", "Ellipsis").
    void Configure(const nlohmann::json& settings);

    // Runs of one colour each, ready to paint; without RichText the whole value is one run.
    std::vector<TextRun> Runs() const;
    // The text as shown (markup removed when RichText is set).
    std::string Shown() const;
};

}  // namespace sw
