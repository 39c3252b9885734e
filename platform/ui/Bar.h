// A progress bar (loading screen, health, hunger, thirst): a value between MinValue and
// MaxValue, painted as a background with a fill of FillColor over Normalized() of it.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/ui/Color.h"
#include "platform/ui/UiEvent.h"

namespace sw {

class Bar : public Component {
public:
    float MinValue = 0;
    float MaxValue = 1;
    sw::Color FillColor{0.2f, 0.8f, 0.3f, 1};
    sw::Color BackColor{0.1f, 0.1f, 0.1f, 0.8f};
    bool Vertical = false;
    UiEvent<float> OnValueChanged;

    // Settings: "minValue", "maxValue", "value", "fillColor", "backColor", "vertical".
    void Configure(const nlohmann::json& settings);

    float Value() const { return value; }
    void SetValue(float v);    // clamped; notifies only on a change
    float Normalized() const;  // 0..1

private:
    float value = 0;
};

}  // namespace sw
