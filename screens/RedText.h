// One red notice line: shown opaque for 1 s, then faded by a fixed step per frame (the
// step taken from the frame time when the fade begins, so the fade lasts showTime seconds
// only while the frame rate holds), then destroyed.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Color.h"
#include "platform/ui/Text.h"

namespace sw {

class RedText : public Component {
public:
    Handle<Text> contentTxt;
    Color curColor;
    float showTime = 3.0f;

    void Show(const std::string& content);

protected:
    void Awake() override;

private:
    Routine Disappear();
};

}  // namespace sw
