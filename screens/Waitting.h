// The waiting indicator: "请稍等" followed by 0 to 3 dots, one more every 0.5 s, starting
// over from no dots each time it is shown.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace sw {

class Waitting : public Component {
public:
    Handle<Text> waitTxt;
    int loopNum = 4;
    int curLoopNum = 0;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Step();
    std::string sb;
};

}  // namespace sw
