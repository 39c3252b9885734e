// Text settings, colour runs and the shown string.
#include "platform/ui/Text.h"

#include "platform/ui/UiEnum.h"

namespace sw {
namespace {

// Fills a text's settings from a template and derives from its stored string what is painted and
// what is read. The markup stays in Value and is parsed anew on each call, so a changed Value or
// Color shows at once.
constexpr std::array<std::pair<std::string_view, ETextAlign>, 9> kAlignNames = {{
    {"UpperLeft", ETextAlign::UpperLeft},
    {"UpperCenter", ETextAlign::UpperCenter},
    {"UpperRight", ETextAlign::UpperRight},
    {"MiddleLeft", ETextAlign::MiddleLeft},
    {"MiddleCenter", ETextAlign::MiddleCenter},
    {"MiddleRight", ETextAlign::MiddleRight},
    {"LowerLeft", ETextAlign::LowerLeft},
    {"LowerCenter", ETextAlign::LowerCenter},
    {"LowerRight", ETextAlign::LowerRight},
}};

constexpr std::array<std::pair<std::string_view, ETextOverflow>, 2> kOverflowNames = {{
    {"Wrap", ETextOverflow::Wrap},
    {"Ellipsis", ETextOverflow::Ellipsis},
}};

}  // namespace

void Text::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "text", Value);
    UiJson::Read(settings, "color", Color);
    UiJson::Read(settings, "fontSize", FontSize);
    UiJson::ReadEnum(settings, "alignment", kAlignNames, Alignment);
    UiJson::Read(settings, "richText", RichText);
    UiJson::Read(settings, "raycastTarget", RaycastTarget);
    UiJson::ReadEnum(settings, "overflow", kOverflowNames, Overflow);
}

std::vector<TextRun> Text::Runs() const {
    // An empty value gives no runs, matching ParseRichText, which drops empty pieces.
    if (!RichText) return Value.empty() ? std::vector<TextRun>{} : std::vector<TextRun>{{Value, Color}};
    return ParseRichText(Value, Color);
}

std::string Text::Shown() const {
    return RichText ? StripRichText(Value) : Value;
}

}  // namespace sw
