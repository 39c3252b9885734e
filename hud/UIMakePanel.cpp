#include "hud/UIMakePanel.h"

#include "config/Global.h"
#include "hud/PropCaption.h"
#include "hud/UIBagItem.h"
#include "hud/UIPropFormulaItem.h"
#include "hud/UIPropMakeResItem.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "screens/UISound.h"

#include <string>

namespace sw {

namespace {

template <class Cell>
std::vector<Cell*> CellsUnder(const Handle<GridLayout>& grid) {
    std::vector<Cell*> cells;
    if (!grid) return cells;
    for (GameObject* child : grid->GetGameObject().GetChildren())
        if (auto* cell = child->GetComponent<Cell>(); cell && child->ActiveSelf()) cells.push_back(cell);
    return cells;
}

}  // namespace

void UIMakePanel::OnEnable() {
    if (targetPropIcon) targetPropIcon->GetGameObject().SetActive(false);
}

void UIMakePanel::Start() {
    if (targetListCont) {
        if (const auto* area = targetListCont->GetComponent<RectTransform>()) {
            const float side = area->Size().x * 0.8f;
            // Square cells sized from the formula container, for both grids.
            targetListCont->CellSize = {side, side};
            if (needPropListCont) needPropListCont->CellSize = {side, side};
        }
    }
    RefreshTargetList();
}

void UIMakePanel::RefreshTargetList() {
    if (!targetListCont || !targetPropPerfab) return;
    for (const pbcfg::PropFormula& formula : Global::Instance().PropFormulaConfig.All()) {
        UIPropFormulaItem& cell = targetPropPerfab(targetListCont->GetGameObject());
        cell.Init(formula, *this);
        cell.GetGameObject().SetName("Formula" + std::to_string(formula.targetprop()));
    }
}

void UIMakePanel::RefreshNeedPropList(const pbcfg::PropFormula& formula) {
    if (!needPropListCont || !formulaResItemPerfab) return;
    GameObject& root = needPropListCont->GetGameObject();
    for (GameObject* cell : std::vector<GameObject*>(root.GetChildren())) {
        cell->SetActive(false);
        cell->SetParent(nullptr, false);
        GetWorld().Destroy(cell);
    }
    ShowFormula(&formula);
    for (const pbcomm::PropItem& need : formula.needprops()) {
        UIPropMakeResItem& cell = formulaResItemPerfab(root);
        cell.Init(need);
        cell.GetGameObject().SetName("Need" + std::to_string(need.type()));
    }
}

void UIMakePanel::ShowFormula(const pbcfg::PropFormula* formula) {
    if (Text* line = formulaTxt.Get()) line->Value = formula ? PropCaption::Formula(*formula, HubLink::Player()) : "";
}

void UIMakePanel::SetCurFormula(UIPropFormulaItem* item) { curSelectFormula = Handle<UIPropFormulaItem>(item); }

std::vector<UIPropFormulaItem*> UIMakePanel::FormulaCells() const { return CellsUnder<UIPropFormulaItem>(targetListCont); }

std::vector<UIPropMakeResItem*> UIMakePanel::NeedCells() const { return CellsUnder<UIPropMakeResItem>(needPropListCont); }

void UIMakePanel::OnClickMake() {
    UISound::Play(ESound::Click);
    const UIPropFormulaItem* selected = curSelectFormula.Get();
    const pbcfg::PropFormula* formula = selected ? selected->CfgData() : nullptr;
    if (formula == nullptr) {
        MsgBoxManager::RedNotice(NoFormula);
        return;
    }
    const RoleInfoData* player = HubLink::Player();
    if (player == nullptr) {
        Log::Error("client is nil");
        return;
    }
    for (const pbcomm::PropItem& need : formula->needprops()) {
        if (!player->HasProp(need.type(), need.count())) {
            MsgBoxManager::RedNotice(LackMaterial);
            return;
        }
    }
    if (player->Hunger() < formula->needhunger() || player->Thirst() < formula->needthirst()) {
        MsgBoxManager::RedNotice(LackStamina);
        return;
    }
    if (makeBtn) makeBtn->GetGameObject().SetActive(false);
    protocol::PropMake request;
    request.set_targetprop(formula->targetprop());
    HubLink::Send(protocol::MakeProp, request);
}

void UIMakePanel::OnMakeProp(const protocol::PropMakeResp& resp) {
    if (makeBtn) makeBtn->GetGameObject().SetActive(true);
    if (resp.err() == protocol::ErrorUnkonw) {
        MsgBoxManager::RedNotice(MakeFailed);
        return;
    }
    RoleInfoData* player = HubLink::Player();
    if (player == nullptr) {
        Log::Error("client is nil");
        return;
    }
    // The server spent the materials and stamina, whatever the outcome it reports.
    if (const pbcfg::PropFormula* formula = Global::Instance().PropFormulaConfig.Get(resp.targetprop())) {
        for (const pbcomm::PropItem& need : formula->needprops()) player->SubBagItem(need.type(), need.count());
    } else {
        Log::Error("make reply: no formula for prop " + std::to_string(resp.targetprop()));
    }
    player->SetHunger(resp.hunger());
    player->SetThirst(resp.thirst());
    if (resp.err() != protocol::EErrorNone) {
        MsgBoxManager::RedNotice(MakeFailed);
        return;
    }
    // The server credited the prop: the bag mirrors it even when the tables do not know it
    // (the cell then shows the fallback picture).
    if (Global::Instance().PropConfig.GetCfg(resp.targetprop()) == nullptr)
        Log::Error("make reply: prop " + std::to_string(resp.targetprop()) + " has no configuration");
    player->AddBagItem(resp.targetprop(), 1);
    const std::string name = UIBagItem::NameOf(resp.targetprop());
    if (targetPropIcon) {
        targetPropIcon->Sprite = UIBagItem::IconOf(resp.targetprop(), GetEngine().GetResources());
        targetPropIcon->GetGameObject().SetActive(true);
    }
    if (propName) propName->Value = name;
    if (const UIPropFormulaItem* selected = curSelectFormula.Get()) ShowFormula(selected->CfgData());
    if (MsgBoxManager* boxes = MsgBoxManager::Instance()) boxes->ShowGetPropMsg(name, 1);
}

}  // namespace sw
