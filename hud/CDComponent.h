// A filled picture laid over an action button while its cooldown runs: it starts full, loses
// `speed` of its fill every `updateRate` seconds and keeps the button disabled until it is
// empty, so the button cannot be pressed again before the cooldown has passed.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class Button;
class Image;

class CDComponent : public Component {
public:
    Handle<Button> curBtn;    // disabled while counting; may be none
    float updateRate = 0.1f;  // seconds between two ticks
    float speed = 0.0f;       // fill removed per tick

    void StartCounter(float cdTime);
    // One tick of the repeating counter.
    void counter();  // NOLINT(readability-identifier-naming): the design's name

    bool IsCounting() const { return counting; }
    float Fill() const;

protected:
    void Awake() override;

private:
    Handle<Image> fillImage;
    bool counting = false;
};

}  // namespace sw
