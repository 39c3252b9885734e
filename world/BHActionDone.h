// Sits on a state of a role's animator controller: once per entry into the state, when the
// state's normalized time reaches doneTime (0.9 unless the asset sets "doneTime"), it calls
// ActionDone() of the AnimeController on the animator's object.
#pragma once

#include "platform/world/StateMachineBehaviour.h"

namespace sw {

class BHActionDone : public StateMachineBehaviour {
public:
    float doneTime = 0.9f;
    bool bDone = false;

    void Configure(const nlohmann::json& settings) override;
    void OnStateEnter(Animator& animator) override;
    void OnStateUpdate(Animator& animator, float normalizedTime) override;
};

}  // namespace sw
