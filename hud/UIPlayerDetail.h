// The player detail of the HUD: gold and gem balances and the health, hunger and thirst bars,
// read from the local player's state once at start, every second and on request.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <string>

namespace sw {

class Bar;
class Text;

class UIPlayerDetail : public Component {
public:
    static constexpr double RefreshPeriod = 1.0;

    Handle<Text> goldTxt;
    Handle<Text> gemTxt;
    Handle<Bar> health;
    Handle<Bar> hunger;
    Handle<Bar> thirst;
    // "72 / 100" on each bar.
    Handle<Text> healthValue;
    Handle<Text> hungerValue;
    Handle<Text> thirstValue;

    static std::string ValueText(float value, float max);

    void UpdateData();

protected:
    void Start() override;
};

}  // namespace sw
