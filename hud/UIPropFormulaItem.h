// One formula cell of the crafting panel: the target prop's icon and a selection frame. A tap
// selects it and shows the formula's materials.
#pragma once

#include "PbCfg.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class Button;
class Image;
class UIMakePanel;

class UIPropFormulaItem : public Component {
public:
    void Init(const pbcfg::PropFormula& data, UIMakePanel& panel);
    void OnClick();
    void BeSelect();
    void Deselect();
    const pbcfg::PropFormula* CfgData() const { return formula; }

    Handle<Image> propIcon;
    Handle<Image> frame;
    Handle<Button> button;

private:
    Handle<UIMakePanel> rootPanel;
    const pbcfg::PropFormula* formula = nullptr;
};

}  // namespace sw
