#include "hud/UISell.h"

#include "config/Global.h"
#include "hud/UIBagItem.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace sw {

std::optional<int> UISell::ParsePositive(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < 1) return std::nullopt;
    return value;
}

void UISell::Show(const UIBagItem& cell) {
    GetGameObject().SetActive(true);
    if (GameObject* mask = maskPanel.Get()) mask->SetActive(true);
    if (btn) btn->Interactable = true;
    for (const Handle<InputField>& field : {content, price, count})
        if (field) field->SetText("");
    curProp = cell.Type();
    curPropCfg = Global::Instance().PropConfig.GetCfg(curProp);
    if (propIcon) propIcon->Sprite = UIBagItem::IconOf(curProp, GetEngine().GetResources());
}

void UISell::OnClickSubmit() {
    req = protocol::PublishGoods();
    req.set_content(content ? content->Text() : std::string());
    const std::optional<int> amount = ParsePositive(count ? count->Text() : std::string());
    if (!amount) {
        Log::Error("parse count failed");
        MsgBoxManager::RedNotice(BadCount);
        return;
    }
    const RoleInfoData* player = HubLink::Player();
    if (player == nullptr || !player->HasProp(curProp, *amount)) {
        MsgBoxManager::RedNotice(BadCount);
        return;
    }
    req.set_count(*amount);
    const std::optional<int> asking = ParsePositive(price ? price->Text() : std::string());
    if (!asking) {
        Log::Error("price count failed");
        MsgBoxManager::RedNotice(BadPrice);
        return;
    }
    req.set_price(*asking);
    req.set_prop(curProp);
    HubLink::Send(protocol::PostGoods, req);
    if (btn) btn->Interactable = false;
}

void UISell::SellDone() {
    if (RoleInfoData* player = HubLink::Player()) {
        // Never more than the bag holds, so a stack that shrank meanwhile does not go negative.
        const pbcomm::PropItem* held = player->GetBagItem(req.prop());
        const int taken = std::min(req.count(), held ? held->count() : 0);
        if (taken > 0) player->AddBagItem(req.prop(), -taken);
        // Gold stays: the server charges nothing for a listing (server/room/Market.cpp), so
        // taking the price here would show less gold than the player has.
    }
    Close();
}

void UISell::Close() { GetGameObject().SetActive(false); }

void UISell::OnDisable() {
    if (GameObject* mask = maskPanel.Get()) mask->SetActive(false);
}

}  // namespace sw
