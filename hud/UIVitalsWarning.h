// Warnings on the player detail's bars: a bar below a quarter pulses, and the first time it
// falls below a quarter a warning sound plays once (again only after it rose back above).
// While hunger or thirst is empty the health bar turns another colour: health is falling, and
// the player sees why. It reads the local player's state each frame and only paints the bars.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Color.h"

#include <array>

namespace sw {

class Bar;

class UIVitalsWarning : public Component {
public:
    static constexpr float LowShare = 0.25f;
    static constexpr double PulsePeriod = 0.8;  // seconds of one pulse
    // The health bar's colour while an empty need wears it down.
    static constexpr Color FallingColor{0.75f, 0.2f, 0.85f, 1};

    enum EVital { Health, Hunger, Thirst };
    // What one bar shows this frame. `wasLow`: it was below a quarter at the last look (kept
    // by the caller), updated here; `warn` is set on the frame it fell below.
    struct BarState {
        bool Low = false;
        bool Warn = false;
    };
    static BarState Watch(float share, bool& wasLow);
    // The fill colour of a pulsing bar at `time`: its own colour dimmed and brightened in turn.
    static Color Pulse(Color base, double time);

    std::array<Handle<Bar>, 3> Bars;  // by EVital

protected:
    void Start() override;
    void Update() override;

private:
    std::array<Color, 3> baseColors{};
    std::array<bool, 3> wasLow{};
    bool started = false;
};

}  // namespace sw
