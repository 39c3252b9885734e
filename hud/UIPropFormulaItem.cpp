#include "hud/UIPropFormulaItem.h"

#include "hud/UIBagItem.h"
#include "hud/UIMakePanel.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace sw {

void UIPropFormulaItem::Init(const pbcfg::PropFormula& data, UIMakePanel& panel) {
    formula = &data;
    rootPanel = Handle<UIMakePanel>(panel);
    if (propIcon) propIcon->Sprite = UIBagItem::IconOf(data.targetprop(), GetEngine().GetResources());
    Deselect();
}

void UIPropFormulaItem::OnClick() {
    UIMakePanel* panel = rootPanel.Get();
    if (panel == nullptr || formula == nullptr) return;
    if (UIPropFormulaItem* previous = panel->CurSelectFormula()) previous->Deselect();
    BeSelect();
    panel->RefreshNeedPropList(*formula);
    panel->SetCurFormula(this);
}

void UIPropFormulaItem::BeSelect() {
    if (frame) frame->GetGameObject().SetActive(true);
}

void UIPropFormulaItem::Deselect() {
    if (frame) frame->GetGameObject().SetActive(false);
}

}  // namespace sw
