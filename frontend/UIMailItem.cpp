#include "frontend/UIMailItem.h"

#include "config/Global.h"
#include "platform/ui/Text.h"

namespace sw {

std::string UIMailItem::FormatText(std::string_view propName, int earn) {
    std::string out(formatStr);
    const auto fill = [&out](std::string_view slot, const std::string& value) {
        if (const auto at = out.find(slot); at != std::string::npos) out.replace(at, slot.size(), value);
    };
    // {1} first, so a prop name that happens to hold "{1}" is shown as it is.
    fill("{1}", std::to_string(earn));
    fill("{0}", std::string(propName));
    return out;
}

void UIMailItem::Init(int prop, int earn) {
    const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(prop);
    if (cfg == nullptr || !text) return;
    text->Value = FormatText(cfg->name(), earn);
}

}  // namespace sw
