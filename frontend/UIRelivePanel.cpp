#include "frontend/UIRelivePanel.h"

#include "config/Global.h"
#include "net/HubLink.h"
#include "frontend/Lobby.h"
#include "frontend/RoomItem.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "platform/core/GameObject.h"
#include "screens/UISound.h"

namespace sw {

void UIRelivePanel::Show(int id) {
    UISound::Play(ESound::ShowMsgBox);
    curRoomID = id;
    const RoleInfoData* player = HubLink::Player();
    if (Text* text = costText.Get()) text->Value = CostText(RestartCost(), player ? player->Gem() : 0);
    GetGameObject().SetActive(true);
}

int UIRelivePanel::RestartCost() const {
    if (!lobby) return 0;
    for (const RoomItem* item : lobby->RoomItems()) {
        if (item->RoomData().id() != curRoomID) continue;
        const pbcfg::RoomCfg* cfg = Global::Instance().RoomConfig.GetCfg(item->RoomData().type());
        return cfg ? cfg->restartgem() : 0;
    }
    return 0;
}

std::string UIRelivePanel::CostText(int cost, int gems) {
    if (cost <= 0) return {};
    return "重新开始需要 " + std::to_string(cost) + " 宝石(现有 " + std::to_string(gems) + ")";
}

void UIRelivePanel::OnClickRestart() {
    if (lobby) lobby->IntoRoomRequest(roommsg::Restart, curRoomID);
}

void UIRelivePanel::OnClickClose() { GetGameObject().SetActive(false); }

}  // namespace sw
