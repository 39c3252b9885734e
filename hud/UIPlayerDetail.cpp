#include "hud/UIPlayerDetail.h"

#include "net/Client.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sw {

void UIPlayerDetail::Start() {
    UpdateData();
    InvokeRepeating("UpdateData", [this] { UpdateData(); }, RefreshPeriod, RefreshPeriod);
}

void UIPlayerDetail::UpdateData() {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (!player) return;
    if (Text* gold = goldTxt.Get()) gold->Value = std::to_string(player->Gold());
    if (Text* gem = gemTxt.Get()) gem->Value = std::to_string(player->Gem());
    // Plain ratios to the maxima; the bars show what fits between empty and full. A maximum
    // of 0 in a broken table gives no number, shown as empty rather than passed on.
    auto ratio = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    if (Bar* bar = health.Get()) bar->SetValue(ratio(player->HealthPrecent()));
    if (Bar* bar = thirst.Get()) bar->SetValue(ratio(player->ThirstPrecent()));
    if (Bar* bar = hunger.Get()) bar->SetValue(ratio(player->HungerPrecent()));
    if (Text* text = healthValue.Get()) text->Value = ValueText(player->Health(), player->MaxHealth());
    if (Text* text = hungerValue.Get()) text->Value = ValueText(player->Hunger(), player->MaxHunger());
    if (Text* text = thirstValue.Get()) text->Value = ValueText(player->Thirst(), player->MaxThirst());
}

std::string UIPlayerDetail::ValueText(float value, float max) {
    // Whole numbers, as the bars are read at a glance; a broken table's maximum shows as 0.
    const auto whole = [](float v) { return std::isfinite(v) ? static_cast<long>(std::lround(std::max(v, 0.0f))) : 0L; };
    return std::to_string(whole(value)) + " / " + std::to_string(whole(max));
}

}  // namespace sw
