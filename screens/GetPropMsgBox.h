// One gained-prop notice: "获得 " and its text, shown for visibleTime seconds; closing runs
// the callback (the queue's "next one may come") and destroys the notice.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace sw {

class GetPropMsgBox : public Component {
public:
    Handle<Text> ContentLab;
    float visibleTime = 1.0f;

    void Show(const std::string& str, std::function<void()> callback);
    void Close();

protected:
    void Awake() override;

private:
    std::function<void()> callback;
};

}  // namespace sw
