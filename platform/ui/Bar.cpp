// Bar value and its normalized fill.
#include "platform/ui/Bar.h"

#include <cmath>

#include <algorithm>

#include "platform/ui/UiJson.h"

namespace sw {

void Bar::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "minValue", MinValue);
    UiJson::Read(settings, "maxValue", MaxValue);
    UiJson::Read(settings, "fillColor", FillColor);
    UiJson::Read(settings, "backColor", BackColor);
    UiJson::Read(settings, "vertical", Vertical);
    float v = value;
    if (UiJson::Read(settings, "value", v)) SetValue(v);
}

void Bar::SetValue(float v) {
    float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
    // Values come from the server: NaN would pass a clamp and paint nonsense, so it reads as empty.
    v = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    if (v == value) return;
    value = v;
    OnValueChanged.Invoke(value);
}

float Bar::Normalized() const {
    if (MaxValue == MinValue || !std::isfinite(MaxValue - MinValue)) return 0;
    return std::clamp((value - MinValue) / (MaxValue - MinValue), 0.0f, 1.0f);
}

}  // namespace sw
