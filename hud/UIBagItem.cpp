#include "hud/UIBagItem.h"

#include "config/Global.h"
#include "config/PropCfgExt.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace sw {

std::string UIBagItem::IconOf(int prop, const Resources& resources) {
    const pbcfg::PropCfg* record = Global::Instance().PropConfig.GetCfg(prop);
    if (record == nullptr) return PropCfgExt::FallbackIcon;
    return PropCfgExt::GetIconPath(*record, resources).value_or(PropCfgExt::FallbackIcon);
}

std::string UIBagItem::NameOf(int prop) {
    const pbcfg::PropCfg* record = Global::Instance().PropConfig.GetCfg(prop);
    return record ? record->name() : "道具" + std::to_string(prop);
}

void UIBagItem::Init(std::shared_ptr<const pbcomm::PropItem> entry) {
    Data = std::move(entry);
    if (!Data) return;
    cfg = Global::Instance().PropConfig.GetCfg(Data->type());
    if (cfg == nullptr) Log::Error("bag cell: prop " + std::to_string(Data->type()) + " has no configuration");
    if (propIcon) propIcon->Sprite = IconOf(Data->type(), GetEngine().GetResources());
    RefreshCount();
    if (frameImg) frameImg->GetGameObject().SetActive(false);
}

void UIBagItem::Init(int prop) {
    auto entry = std::make_shared<pbcomm::PropItem>();
    entry->set_type(prop);
    entry->set_count(0);
    Data = std::move(entry);
    cfg = Global::Instance().PropConfig.GetCfg(prop);
}

void UIBagItem::RefreshCount() {
    if (countTxt && Data) countTxt->Value = std::to_string(Data->count());
}

void UIBagItem::Selected() {
    if (frameImg) frameImg->GetGameObject().SetActive(true);
}

void UIBagItem::UnSelected() {
    if (frameImg) frameImg->GetGameObject().SetActive(false);
}

bool UIBagItem::IsSelected() const { return frameImg && frameImg->GetGameObject().ActiveSelf(); }

}  // namespace sw
