#include "hud/UIVitalsWarning.h"

#include "audio/SoundManager.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/Bar.h"
#include "player/RoleInfoData.h"

#include <cmath>
#include <numbers>

namespace sw {

UIVitalsWarning::BarState UIVitalsWarning::Watch(float share, bool& wasLow) {
    BarState state;
    // A share that is no number (a broken table's maximum of 0) warns of nothing.
    state.Low = std::isfinite(share) && share < LowShare;
    state.Warn = state.Low && !wasLow;
    wasLow = state.Low;
    return state;
}

Color UIVitalsWarning::Pulse(Color base, double time) {
    const double phase = std::sin(time * 2.0 * std::numbers::pi / PulsePeriod);
    const float light = static_cast<float>(0.7 + 0.3 * phase);  // between 40% and 100%
    return {base.R * light, base.G * light, base.B * light, base.A};
}

void UIVitalsWarning::Start() {
    for (std::size_t i = 0; i < Bars.size(); ++i)
        if (const Bar* bar = Bars[i].Get()) baseColors[i] = bar->FillColor;
    started = true;
}

void UIVitalsWarning::Update() {
    if (!started) return;
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (!player) return;
    const std::array<float, 3> shares = {player->HealthPrecent(), player->HungerPrecent(), player->ThirstPrecent()};
    const double now = GetTime().TimeSinceStart();
    bool warn = false;
    for (std::size_t i = 0; i < Bars.size(); ++i) {
        const BarState state = Watch(shares[i], wasLow[i]);
        warn = warn || state.Warn;
        Bar* bar = Bars[i].Get();
        if (!bar) continue;
        Color color = baseColors[i];
        // Health falls while a need is empty: its bar says so in another colour.
        if (i == Health && player->Health() > 0 && (player->Hunger() <= 0 || player->Thirst() <= 0))
            color = FallingColor;
        bar->FillColor = state.Low ? Pulse(color, now) : color;
    }
    if (warn)
        if (SoundManager* sounds = SoundManager::Instance()) sounds->UIPlay(ESound::VitalsLow);
}

}  // namespace sw
