#include "hud/UIOperateHint.h"

#include "config/Global.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "world/BaseRes.h"
#include "world/GameScene.h"
#include "world/Role.h"
#include "world/TargetMarker.h"

namespace sw {

UIOperateHint::Hint UIOperateHint::Describe(const Global& tables, pbcomm::EResType type, int resId, int handProp) {
    Hint hint;
    const pbcfg::NatureResCfg* rule = tables.ResMng.GetTypeCfg(type);
    if (!rule) return hint;
    const bool toolNeeded = rule->collecttool() > 0;
    const bool ready = !toolNeeded || handProp == rule->collecttool();
    if (resId == 0 && !(toolNeeded && ready)) return hint;
    hint.Line = TargetMarker::DisplayName(tables, type);
    if (toolNeeded) {
        const pbcfg::PropCfg* tool = tables.PropConfig.GetCfg(rule->collecttool());
        hint.Line += " · 需要 " + (tool ? tool->name() : std::to_string(rule->collecttool()));
    }
    hint.Ready = ready;
    return hint;
}

void UIOperateHint::Start() {
    Refresh();
    InvokeRepeating("Refresh", [this] { Refresh(); }, RefreshPeriod, RefreshPeriod);
}

void UIOperateHint::Refresh() {
    Text* text = line.Get();
    if (!text) return;
    const GameScene* scene = FindObjectOfType<GameScene>();
    const Role* role = scene ? scene->LocalRole() : nullptr;
    Hint hint;
    if (role && !role->IsDead && role->Form() != pbcomm::FormZombie) {
        const BaseRes& res = role->OperateRes();
        hint = Describe(Global::Instance(), res.ResType, res.ResID, role->curHandProp.Prop);
    }
    text->Value = hint.Line;
    text->Color = hint.Ready ? ReadyColor : MissingColor;
    if (GameObject* backing = back.Get()) backing->SetActive(!hint.Line.empty());
}

}  // namespace sw
