// Code attached to a state of an animation controller, created by registered type name for
// each Animator that plays the controller (so its fields are per object). The Animator calls
// OnStateEnter when its state is entered, OnStateUpdate on every later animator tick while the
// state plays (with the state's normalized time), and OnStateExit when a transition leaves it.
// A behaviour reaches its object through the Animator (animator.GetGameObject()).
#pragma once

#include <nlohmann/json.hpp>

namespace sw {

class Animator;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;

    // The behaviour's entry of the controller asset ({"type": ..., other settings}).
    virtual void Configure(const nlohmann::json& /*settings*/) {}

    virtual void OnStateEnter(Animator& /*animator*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, float /*normalizedTime*/) {}
    virtual void OnStateExit(Animator& /*animator*/) {}
};

}  // namespace sw
