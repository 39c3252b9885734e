#include "hud/UIMallItem.h"

#include "Protocol.pb.h"
#include "config/Global.h"
#include "hud/UIBagItem.h"
#include "hud/UIMall.h"
#include "net/HubLink.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/Skin.h"
#include "screens/UISound.h"

namespace sw {

std::string UIMallItem::Title(std::string_view name, int count, int price, std::string_view seller) {
    // Filled left to right in one pass, so a name or seller holding "{2}" is shown as it is.
    std::string out;
    const std::string values[] = {std::string(name), std::to_string(count), std::to_string(price), std::string(seller)};
    std::string_view rest = titleFormat;
    while (!rest.empty()) {
        const auto open = rest.find('{');
        if (open == std::string_view::npos || open + 2 >= rest.size() || rest[open + 2] != '}') {
            out += rest;
            break;
        }
        out += rest.substr(0, open);
        const int slot = rest[open + 1] - '0';
        if (slot >= 0 && slot < 4) out += values[slot];
        rest.remove_prefix(open + 3);
    }
    return out;
}

bool UIMallItem::Init(int dataID, const pbcomm::MallDataItem& item) {
    const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(item.prop());
    if (cfg == nullptr) {
        Log::Error("错误的道具id " + std::to_string(item.prop()));
        // Hidden, so a buy can never name the goods the row held before.
        Remove();
        return false;
    }
    itemID = dataID;
    if (titleTxt) titleTxt->Value = Title(cfg->name(), item.count(), item.price(), item.seller());
    if (contentTxt) contentTxt->Value = item.content();
    if (icon) icon->Sprite = UIBagItem::IconOf(item.prop(), GetEngine().GetResources());
    price = item.price();
    seller = item.seller();
    const bool gems = item.pricetype() == pbcomm::PriceGem;
    if (costIcon) costIcon->Sprite = gems ? Skin::GemIcon : Skin::GoldIcon;
    if (costTxt) costTxt->Value = std::to_string(item.price()) + (gems ? " 钻石" : " 金币");
    return true;
}

void UIMallItem::SetBuyBtnActive(bool active) {
    if (buyBtn) buyBtn->GetGameObject().SetActive(active);
}

void UIMallItem::OnClickBuy() {
    UISound::Play(ESound::Click);
    protocol::ReqMallBuy request;
    request.set_id(itemID);
    request.set_type(uiMall ? uiMall->CurMallType() : protocol::MallErrType);
    HubLink::Send(protocol::MallBuy, request);
}

void UIMallItem::Remove() {
    itemID = 0;
    GetGameObject().SetActive(false);
}

}  // namespace sw
