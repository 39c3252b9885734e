// Captions of props and formulas, read from the tables.
#include "hud/PropCaption.h"

#include "PbCfg.pb.h"
#include "config/Global.h"
#include "hud/UIBagItem.h"
#include "player/RoleInfoData.h"

#include <vector>

namespace sw::PropCaption {
namespace {

constexpr std::string_view Separator = " · ";

// What a tool gathers: the props of the resources whose rules ask for it in hand.
std::string Gathers(int tool) {
    std::string out;
    for (const pbcfg::NatureResCfg& res : Global::Instance().ResMng.All()) {
        if (res.collecttool() != tool) continue;
        for (int yielded : res.hasproptypes()) {
            if (!out.empty()) out += "、";
            out += UIBagItem::NameOf(yielded);
        }
    }
    return out;
}

std::string Property(const pbcomm::PropertyItem& item) {
    switch (item.property()) {
        case pbcomm::EPHunger:
            return "饥饿 +" + item.value();
        case pbcomm::EPThirst:
            return "口渴 +" + item.value();
        case pbcomm::EPHealth:
            return "生命 +" + item.value();
        case pbcomm::EPAttack:
            return "攻击 " + item.value();
        default:
            return {};
    }
}

}  // namespace

std::string Describe(int prop) {
    std::string out = UIBagItem::NameOf(prop);
    const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(prop);
    if (cfg == nullptr) return out;
    std::vector<std::string> parts;
    if (cfg->edible()) parts.emplace_back("可食用");
    if (cfg->istool()) {
        // Food is held to be eaten; only a prop that gathers, or nothing else, reads as a tool.
        const std::string gathers = Gathers(prop);
        if (!gathers.empty()) parts.push_back("工具: 采集" + gathers);
        else if (!cfg->edible()) parts.emplace_back("工具");
    }
    if (cfg->isweapon()) parts.emplace_back("武器");
    for (const pbcomm::PropertyItem& item : cfg->propertylist())
        if (std::string text = Property(item); !text.empty()) parts.push_back(std::move(text));
    for (const std::string& part : parts) {
        out += Separator;
        out += part;
    }
    return out;
}

std::string Formula(const pbcfg::PropFormula& formula, const RoleInfoData* player) {
    std::string out = UIBagItem::NameOf(formula.targetprop());
    for (const pbcomm::PropItem& need : formula.needprops()) {
        const pbcomm::PropItem* held = player ? player->GetBagItem(need.type()) : nullptr;
        out += Separator;
        out += UIBagItem::NameOf(need.type()) + " " + std::to_string(held ? held->count() : 0) + "/" +
               std::to_string(need.count());
    }
    return out;
}

}  // namespace sw::PropCaption
