// One line of the mail panel: which prop was sold and the gold it earned, both in red.
#pragma once

#include "platform/core/Component.h"

#include <string>
#include <string_view>

namespace sw {

class Text;

class UIMailItem : public Component {
public:
    static constexpr std::string_view formatStr = "你的 <color=red>{0}</color>已经出售 获得  <color=red>{1}</color>金币";

    // formatStr with {0} = the prop's name and {1} = the gold earned.
    static std::string FormatText(std::string_view propName, int earn);

    // With the prop's configuration the line reads formatStr; without, it keeps its text.
    void Init(int prop, int earn);

    Handle<Text> text;
};

}  // namespace sw
