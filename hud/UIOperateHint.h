// The operate button's hint: before the player presses 采集, the name of the resource the role
// stands in and the tool it needs, beside the button. White when the hand holds what it needs,
// grey when the tool is missing (the press then still shows the red "需要 …" notice). Read from
// the local role and the client's tables every few frames; it sends nothing.
#pragma once

#include "PbCfg.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Color.h"

#include <string>

namespace sw {

class Global;
class Text;

class UIOperateHint : public Component {
public:
    static constexpr double RefreshPeriod = 0.2;
    static constexpr Color ReadyColor{1, 1, 1, 1};
    static constexpr Color MissingColor{0.6f, 0.6f, 0.6f, 1};

    struct Hint {
        std::string Line;    // empty: nothing to say (bare ground with no digging tool, no role)
        bool Ready = false;  // the hand holds what the resource needs
    };
    // What the hint says for a resource of `type` (id 0: the bare ground) with `handProp` in
    // the hand: "树木 · 需要 石斧", "岩石" for bare hands. The bare ground is named only while
    // its tool is in hand (it is everywhere; naming it always would only be noise).
    static Hint Describe(const Global& tables, pbcomm::EResType type, int resId, int handProp);

    Handle<Text> line;
    Handle<GameObject> back;  // the line's backing, hidden with nothing to say

protected:
    void Start() override;

private:
    void Refresh();
};

}  // namespace sw
