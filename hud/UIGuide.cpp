#include "hud/UIGuide.h"

#include "config/Global.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"

namespace sw {

std::size_t UIGuide::Progress(const Steps& steps, std::size_t from, const std::function<bool(int)>& holds) {
    std::size_t at = from;
    while (at < static_cast<std::size_t>(steps.size()) && holds(steps[static_cast<int>(at)].untilprop())) ++at;
    return at;
}

void UIGuide::Start() {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    guiding = player && player->Infos.onlinetime() < NewPlayerSeconds && !Global::Instance().GBConfig.guide().empty();
    if (GameObject* backing = back.Get()) backing->SetActive(false);
    if (!guiding) return;
    Check();
    InvokeRepeating("Check", [this] { Check(); }, CheckPeriod, CheckPeriod);
}

void UIGuide::Check() {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    Text* text = line.Get();
    if (!player || !text) return;
    const Steps& steps = Global::Instance().GBConfig.guide();
    const std::size_t next =
        Progress(steps, current, [player](int prop) { return prop > 0 && player->HasProp(prop, 1); });
    const double now = GetTime().TimeSinceStart();
    if (next != current || !shownOnce) {
        current = next;
        shownOnce = true;
        remindersLeft = Reminders;
        shownAt = -1;
        if (current < static_cast<std::size_t>(steps.size())) {
            text->Value = steps[static_cast<int>(current)].text();
            shownAt = now;
        }
    } else if (current < static_cast<std::size_t>(steps.size()) && remindersLeft > 0 && shownAt >= 0 &&
               now - shownAt >= RemindPeriod) {
        --remindersLeft;
        shownAt = now;
    }
    if (GameObject* backing = back.Get()) backing->SetActive(shownAt >= 0 && now - shownAt < ShowSeconds);
    if (current >= static_cast<std::size_t>(steps.size())) {
        guiding = false;
        CancelInvoke("Check");
    }
}

}  // namespace sw
