// Attached to a creature's action states: once the state has played `doneTime` of its clip it
// tells the creature's animation driver that the action is done, on every such update (the
// repeated write is harmless).
#pragma once

#include "platform/world/StateMachineBehaviour.h"

namespace sw {

class BHAIActionDone : public StateMachineBehaviour {
public:
    float doneTime = 0.9f;

    void Configure(const nlohmann::json& settings) override;
    void OnStateUpdate(Animator& animator, float normalizedTime) override;
};

}  // namespace sw
