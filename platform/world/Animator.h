// Plays an animation controller on its object: named parameters written by game logic, the
// current state and its time, transitions and state behaviours. Animators advance once per
// frame in the Animators phase (after routines, before tweens) by the frame's delta, in the
// order they woke (see AnimatorSystem). One tick:
//   1. enter the default state if the controller was just set (behaviours' OnStateEnter);
//   2. advance the state's time by delta x state speed x Speed;
//   3. take the first transition that holds (any-state transitions first, then the current
//      state's, each in file order): all conditions true and, with an exit time, the normalized
//      time at or past it. Trigger parameters its conditions read are consumed. The old state's
//      behaviours hear OnStateExit, the new state starts at time 0 and its behaviours hear
//      OnStateEnter;
//   4. otherwise the current state's behaviours hear OnStateUpdate(normalized time).
// At most one transition per tick. A trigger stays set until a transition consumes it.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/world/AnimatorController.h"
#include "platform/world/StateMachineBehaviour.h"

namespace sw {

class AnimatorSystem;

class Animator : public Component {
public:
    // Playback speed factor of every state.
    float Speed = 1.0f;

    // Settings: "controller" (resource path, e.g. "Anim/Role"), loaded when the object wakes.
    void Configure(const nlohmann::json& settings);

    // Swaps the controller: parameters both controllers declare with the same type keep their
    // values, the rest start at the new controller's defaults; play restarts in the new default
    // state at the next tick. The same controller again changes nothing. A path that does not
    // load leaves the current controller (logged).
    bool SetController(std::string_view path);
    void SetController(AnimatorControllerPtr controller);
    const AnimatorControllerPtr& Controller() const { return controller; }

    // Unknown names and type mismatches are logged and ignored (reads give false / 0).
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    int GetInteger(std::string_view name) const;

    // The current state ("" without a controller), the clip it plays, its time.
    std::string CurrentStateName() const;
    std::string CurrentClip() const;
    // Seconds since the state was entered, scaled by speed.
    float StateTime() const { return stateTime; }
    // State time over clip length (1 = one full play; grows past 1 for loops and held ends).
    float NormalizedTime() const;
    // Where in the clip the pose is: wraps for looping states, held at the end otherwise.
    float ClipTime() const;
    // Length in seconds of the current state's clip (from the model's clips).
    float ClipLength() const;

    // One tick of `dt` seconds (the Animators phase calls it; tests may call it directly).
    void Tick(float dt);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::optional<int> Parameter(std::string_view name, EAnimatorParameterType type, const char* what) const;
    bool Holds(const AnimatorTransition& transition) const;
    void Enter(int state);
    void BuildBehaviours();
    void Retire();
    AnimatorSystem* System();

    std::string controllerPath;
    AnimatorControllerPtr controller;
    std::vector<int> values;          // per parameter
    std::vector<float> clipLengths;   // per state
    using Behaviours = std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>>;  // per state
    Behaviours behaviours;
    std::vector<Behaviours> retired;  // replaced while they may still be running
    int state = 0;
    float stateTime = 0.0f;
    bool pendingEnter = false;
    unsigned generation = 0;  // counts controller swaps, so a behaviour that swaps stops the tick
    Handle<AnimatorSystem> system;
};

}  // namespace sw
