// Attached to a creature's death state: once the state has played `doneTime` of its clip the
// creature leaves the registry (its object goes with it). Later updates find it gone.
#pragma once

#include "platform/world/StateMachineBehaviour.h"

namespace sw {

class BHAIDeadDone : public StateMachineBehaviour {
public:
    float doneTime = 0.9f;

    void Configure(const nlohmann::json& settings) override;
    void OnStateUpdate(Animator& animator, float normalizedTime) override;
};

}  // namespace sw
