// Gained-prop notices: a queue shown one at a time, each for a second, each with the GetProp
// sound. The manager runs Update once per frame.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/core/Handle.h"

namespace sw {

class GameObject;

class GetPropMsgComp : public std::enable_shared_from_this<GetPropMsgComp> {
public:
    explicit GetPropMsgComp(GameObject& parent) : parentTran(&parent) {}

    std::string getPropMsgBoxPrefab = "UI/MsgBox/GetPropMsg";
    Handle<GameObject> parentTran;
    std::deque<std::string> msgQueue;
    bool bCurHasMsgBox = false;

    void Show(const std::string& text) { msgQueue.push_back(text); }
    void Update();
    void OnCurBoxClosed() { bCurHasMsgBox = false; }
};

}  // namespace sw
