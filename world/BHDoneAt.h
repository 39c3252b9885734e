// The shape every "action done" behaviour of an animator state shares: when the state's
// normalized time reaches doneTime (0.9 unless the asset sets "doneTime"), it calls `Done` of the
// `Target` component on the animator's object — once per entry into the state (`OncePerEntry`)
// or on every such update (for targets that take the repeated call harmlessly).
#pragma once

#include "platform/world/Animator.h"
#include "platform/world/StateMachineBehaviour.h"

namespace sw {

template <class Target, void (Target::*Done)(), bool OncePerEntry>
class BHDoneAt : public StateMachineBehaviour {
public:
    float doneTime = 0.9f;
    bool bDone = false;

    void Configure(const nlohmann::json& settings) override {
        doneTime = settings.value("doneTime", doneTime);
    }
    void OnStateEnter(Animator& /*animator*/) override { bDone = false; }
    void OnStateUpdate(Animator& animator, float normalizedTime) override {
        if (normalizedTime < doneTime) return;
        if constexpr (OncePerEntry) {
            if (bDone) return;
            bDone = true;
        }
        if (Target* target = animator.GetComponent<Target>()) (target->*Done)();
    }
};

}  // namespace sw
