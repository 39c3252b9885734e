// The crafting tab of the bag panel: one cell per formula of the configuration, the materials
// of the selected formula with a mark on those the player lacks, and the make button. The
// client checks materials and stamina, asks the server (PropMake), and mirrors its reply.
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <functional>
#include <string_view>
#include <vector>

namespace sw {

class Button;
class GameObject;
class GridLayout;
class Image;
class Text;
class UIPropFormulaItem;
class UIPropMakeResItem;

class UIMakePanel : public Component {
public:
    static constexpr std::string_view NoFormula = "请选择需要合成的道具";
    static constexpr std::string_view LackMaterial = "所需材料不足";
    static constexpr std::string_view LackStamina = "体力不足,无法制作";
    static constexpr std::string_view MakeFailed = "合成失败";

    void RefreshTargetList();
    void RefreshNeedPropList(const pbcfg::PropFormula& formula);
    void SetCurFormula(UIPropFormulaItem* item);
    UIPropFormulaItem* CurSelectFormula() const { return curSelectFormula.Get(); }
    void OnClickMake();
    void OnMakeProp(const protocol::PropMakeResp& resp);

    std::vector<UIPropFormulaItem*> FormulaCells() const;
    std::vector<UIPropMakeResItem*> NeedCells() const;

    // Cell templates of the layout: each makes one cell under the given container.
    std::function<UIPropFormulaItem&(GameObject&)> targetPropPerfab;
    std::function<UIPropMakeResItem&(GameObject&)> formulaResItemPerfab;
    Handle<GridLayout> targetListCont;
    Handle<GridLayout> needPropListCont;
    Handle<Button> makeBtn;
    Handle<Image> targetPropIcon;
    Handle<Text> propName;
    Handle<Text> propAuther;
    Handle<Text> propInfo;
    Handle<Text> formulaTxt;  // the chosen formula's target and materials, have/need
    // Writes the formula line again (the bag's counts changed).
    void ShowFormula(const pbcfg::PropFormula* formula);

protected:
    void OnEnable() override;
    void Start() override;

private:
    Handle<UIPropFormulaItem> curSelectFormula;
};

}  // namespace sw
