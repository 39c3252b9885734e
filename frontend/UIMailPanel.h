// The lobby's mail panel: one line per sold-goods notice of the login reply, or "暂无消息".
#pragma once

#include "platform/core/Component.h"

#include <string_view>

namespace sw {

class GridLayout;
class Text;

class UIMailPanel : public Component {
public:
    static constexpr std::string_view NoMessage = "暂无消息";

    // A copy of the notice template under the content, filled for the prop and the gold earned.
    void AddItem(int prop, int earn);
    void OnClickClose();

    Handle<GridLayout> viewContent;
    Handle<Text> itemPrefab;

protected:
    void Start() override;
};

}  // namespace sw
