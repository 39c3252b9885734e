#include "hud/UIMall.h"

#include "config/Global.h"
#include "hud/BagLayout.h"
#include "hud/UIBag.h"
#include "hud/UIBagItem.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMallListPanel.h"
#include "hud/UIPlayerDetail.h"
#include "hud/UISell.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "screens/UISound.h"
#include "world/OperationComponent.h"

#include <array>
#include <string>

namespace sw {

namespace {

constexpr std::array<protocol::EClientMsg, 4> Handled = {protocol::MallRequest, protocol::PostGoods,
                                                         protocol::MallBuy, protocol::DropPropResult};

}  // namespace

UIMall& UIMall::Show(World& world) {
    UIMall* mall = Find(world);
    if (mall == nullptr) mall = &BagLayout::BuildMall(world);
    mall->GetGameObject().GetParent()->SetActive(true);
    mall->GetGameObject().SetActive(true);
    return *mall;
}

UIMall* UIMall::Find(World& world) { return world.FindObjectOfType<UIMall>(true); }

void UIMall::Start() {
    if (started) return;
    started = true;
    if (UIBag* grid = uiBag.Get()) grid->Init(nullptr);
}

void UIMall::OnEnable() {
    if (GameObject* shade = cover.Get()) shade->SetActive(true);
    curPage = 1;
    lastPage = 1;
    ShowPage();
    HubLink::Listen(protocol::MallRequest, [this](const Package& p) { OnMallResponse(p); });
    HubLink::Listen(protocol::PostGoods, [this](const Package& p) { OnPostGoods(p); });
    HubLink::Listen(protocol::MallBuy, [this](const Package& p) { OnMallBuy(p); });
    HubLink::Listen(protocol::DropPropResult, [this](const Package& p) { OnDropProp(p); });
    listening = true;
    if (!started) Start();
    else if (UIBag* grid = uiBag.Get()) grid->Refresh();
}

void UIMall::OnDisable() {
    if (GameObject* shade = cover.Get()) shade->SetActive(false);
    if (listening)
        for (protocol::EClientMsg cmd : Handled) HubLink::Unlisten(cmd);
    listening = false;
    if (UIBagPanel* bag = UIBagPanel::Find(GetWorld())) bag->RefreshBag();
}

void UIMall::Update() {
    // Re-fitted when the window changes shape (a phone turned, a window resized).
    const glm::vec2 units = Screen::Units(GetEngine());
    if (units == laidOutFor) return;
    laidOutFor = units;
    BagLayout::FitMall(*this, units);
}

void UIMall::ShowPage() {
    if (pageTxt) pageTxt->Value = std::to_string(curPage) + "/" + std::to_string(lastPage);
}

void UIMall::RequestMallData(protocol::EMallType type, int page) {
    protocol::ReqMallData request;
    request.set_type(type);
    request.set_page(page);
    HubLink::Send(protocol::MallRequest, request);
}

void UIMall::OnClickTag(protocol::EMallType type) {
    UISound::Play(ESound::ClickTag);
    curMallType = type;
    RequestMallData(type, 1);
    curPage = 1;
    ShowPage();
}

void UIMall::OnClickSystemMallTag() { OnClickTag(protocol::System); }
void UIMall::OnClickPlayerMallTag() { OnClickTag(protocol::Player); }
void UIMall::OnClickMyGoodsTag() { OnClickTag(protocol::MySale); }

void UIMall::OnClickNextPage() {
    UISound::Play(ESound::Click);
    if (curPage >= lastPage) return;
    ++curPage;
    RequestMallData(curMallType, curPage);
    ShowPage();
}

void UIMall::OnClickPrePage() {
    UISound::Play(ESound::Click);
    if (curPage <= 1) return;
    --curPage;
    RequestMallData(curMallType, curPage);
    ShowPage();
}

void UIMall::OnClickSellBtn() {
    UISound::Play(ESound::Click);
    UIBagItem* selected = uiBag ? uiBag->CurItem() : nullptr;
    if (selected == nullptr) {
        MsgBoxManager::RedNotice(ChooseToSell);
        return;
    }
    if (UISell* sell = sellPanel.Get()) sell->Show(*selected);
}

void UIMall::OnClickDrop() {
    UISound::Play(ESound::Click);
    UIBagItem* selected = uiBag ? uiBag->CurItem() : nullptr;
    if (selected == nullptr) {
        MsgBoxManager::RedNotice(ChooseToDrop);
        return;
    }
    protocol::DropPropMsg request;
    request.set_prop(selected->Type());
    OperationComponent::RequestOperate(protocol::DropProp, &request);
}

void UIMall::OnClickClose() {
    UISound::Play(ESound::Click);
    GetGameObject().SetActive(false);
}

void UIMall::OnMallResponse(const Package& pkg) {
    auto resp = HubLink::Read<protocol::MallDataResp>(pkg);
    if (UIMallListPanel* list = listPanel.Get()) list->Refresh(resp, curMallType);
    lastPage = resp.lastpage() > 0 ? resp.lastpage() : 1;
    if (lastPage < curPage) curPage = lastPage;
    ShowPage();
}

void UIMall::OnPostGoods(const Package& pkg) {
    auto resp = HubLink::Read<protocol::PublishGoodsResp>(pkg);
    if (resp.err() != protocol::EErrorNone) {
        MsgBoxManager::RedNotice(SellFailed);
        return;
    }
    if (UISell* sell = sellPanel.Get()) sell->SellDone();
    if (UIBag* grid = uiBag.Get()) grid->Refresh();
}

void UIMall::OnMallBuy(const Package& pkg) {
    auto resp = HubLink::Read<protocol::MallBuyResp>(pkg);
    if (resp.err() == protocol::ErrorUnkonw) {
        MsgBoxManager::RedNotice(BuyFailed);
        return;
    }
    if (resp.err() == protocol::ErrDontHaveEnoughGold) {
        MsgBoxManager::RedNotice(NoGold);
        return;
    }
    RoleInfoData* player = HubLink::Player();
    if (player == nullptr) {
        Log::Error("client is nil");
        return;
    }
    player->UpdateGoldGem(resp.gold(), resp.gem());
    if (UIPlayerDetail* balances = wallet.Get()) balances->UpdateData();
    // The bag mirrors what the server sold, a prop the tables do not know included (logged; its
    // cell shows the fallback picture).
    if (Global::Instance().PropConfig.GetCfg(resp.prop()) == nullptr) Log::Error("错误的道具id " + std::to_string(resp.prop()));
    const bool added = resp.count() >= 1;
    if (added) {
        player->AddBagItem(resp.prop(), resp.count());
    } else {
        // A purchase never takes props away; a count below 1 is not added.
        Log::Error("mall: bought count " + std::to_string(resp.count()) + " of prop " + std::to_string(resp.prop()));
    }
    if (UIBag* grid = uiBag.Get()) grid->Refresh();
    if (UIMallListPanel* list = listPanel.Get()) list->OnBuyDone(resp.itemid());
    if (added)
        if (MsgBoxManager* boxes = MsgBoxManager::Instance())
            boxes->ShowGetPropMsg(UIBagItem::NameOf(resp.prop()), resp.count());
}

void UIMall::OnDropProp(const Package& pkg) {
    auto resp = HubLink::Read<protocol::DropPropResp>(pkg);
    if (resp.err() != protocol::EErrorNone) {
        MsgBoxManager::RedNotice(DropFailed);
        return;
    }
    if (RoleInfoData* player = HubLink::Player())
        if (const pbcomm::PropItem* held = player->GetBagItem(resp.prop())) player->SubBagItem(resp.prop(), held->count());
    if (UIBag* grid = uiBag.Get()) grid->Refresh();
}

}  // namespace sw
