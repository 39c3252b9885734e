// An animation controller as data, read from a JSON asset under "Anim/" (kind of the resource
// store): the model whose clips the states play, parameters, states and transitions.
//
//   {"model": "Models/Role", "defaultState": "Idle",
//    "parameters": [{"name": "IsMove", "type": "bool", "default": false},
//                   {"name": "ActionType", "type": "int"}, {"name": "IsDead", "type": "trigger"}],
//    "states": [{"name": "Idle", "clip": "idle", "speed": 1, "loop": true,
//                "behaviours": [{"type": "BHActionDone", "doneTime": 0.9}]}],
//    "transitions": [{"from": "Idle" | "Any", "to": "Walk", "hasExitTime": false, "exitTime": 1,
//                     "canTransitionToSelf": false,
//                     "conditions": [{"parameter": "IsMove", "mode": "if"}]}]}
//
// Condition modes: "if" / "ifNot" (bool or trigger set / bool clear), "equals", "notEqual",
// "greater", "less" (int against "value"). Parse checks every name a transition or condition
// uses, so a controller that loads is consistent.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class EAnimatorParameterType { Bool, Int, Trigger };

struct AnimatorParameter {
    std::string Name;
    EAnimatorParameterType Type = EAnimatorParameterType::Bool;
    int Default = 0;  // bools and triggers: 0 or 1
};

enum class EConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

struct AnimatorCondition {
    int Parameter = 0;  // index into Parameters
    EConditionMode Mode = EConditionMode::If;
    int Value = 0;
};

struct AnimatorBehaviourEntry {
    std::string Type;         // registered behaviour type ("BHActionDone")
    nlohmann::json Settings;  // the whole entry, handed to the behaviour's Configure
};

struct AnimatorState {
    std::string Name;
    std::string Clip;  // clip of the controller's model
    float Speed = 1.0f;
    bool Loop = false;
    std::vector<AnimatorBehaviourEntry> Behaviours;
};

struct AnimatorTransition {
    static constexpr int AnyState = -1;
    int From = AnyState;  // state index, or AnyState
    int To = 0;
    bool HasExitTime = false;
    float ExitTime = 1.0f;  // normalized time of the source state
    bool CanTransitionToSelf = false;  // any-state transitions only
    std::vector<AnimatorCondition> Conditions;
};

class AnimatorController {
public:
    static std::optional<AnimatorController> Parse(const nlohmann::json& data, const std::string& path,
                                                   std::string* error = nullptr);

    std::string Path;   // resource path it was loaded from
    std::string Model;  // mesh asset whose clips the states play
    std::vector<AnimatorParameter> Parameters;
    std::vector<AnimatorState> States;
    std::vector<AnimatorTransition> Transitions;  // in file order: the first that holds wins
    int DefaultState = 0;

    std::optional<int> FindParameter(std::string_view name) const;
    std::optional<int> FindState(std::string_view name) const;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace sw
