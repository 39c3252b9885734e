// The words the bag and crafting panels put beside a prop's picture: its name and what it is
// for (food and drink by what they restore, tools by what they gather, weapons by their
// damage), and a formula's materials with how many the bag holds of each.
#pragma once

#include <string>

namespace pbcfg {
class PropFormula;
}

namespace sw {

class RoleInfoData;

namespace PropCaption {

// "石斧 · 工具: 采集木头 · 攻击 6"; the fallback name for a prop the tables do not know.
std::string Describe(int prop);
// "石镐 · 木头 1/2 · 石头 0/3": the target and each material, have/need, from `player`'s bag.
std::string Formula(const pbcfg::PropFormula& formula, const RoleInfoData* player);

}  // namespace PropCaption
}  // namespace sw
