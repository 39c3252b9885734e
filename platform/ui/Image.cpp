// Image settings and fill.
#include "platform/ui/Image.h"

#include <cmath>

#include <algorithm>

#include "platform/ui/UiEnum.h"

namespace sw {
namespace {

constexpr std::array<std::pair<std::string_view, EFillMethod>, 3> kFillNames = {{
    {"Horizontal", EFillMethod::Horizontal},
    {"Vertical", EFillMethod::Vertical},
    {"Radial360", EFillMethod::Radial360},
}};

}  // namespace

void Image::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "sprite", Sprite);
    UiJson::Read(settings, "color", Color);
    UiJson::Read(settings, "filled", Filled);
    UiJson::ReadEnum(settings, "fillMethod", kFillNames, FillMethod);
    float amount = FillAmount;
    if (UiJson::Read(settings, "fillAmount", amount)) SetFillAmount(amount);
    UiJson::Read(settings, "raycastTarget", RaycastTarget);
    UiJson::Read(settings, "rounding", Rounding);
    UiJson::Read(settings, "border", Border);
    UiJson::Read(settings, "borderWidth", BorderWidth);
    UiJson::Read(settings, "shadow", Shadow);
}

void Image::SetFillAmount(float amount) {
    // NaN (a hostile value divided by a maximum) would pass a clamp: it fills nothing.
    FillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace sw
