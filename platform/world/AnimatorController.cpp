// Reading controllers from their JSON assets, with every name a transition uses resolved.
#include "platform/world/AnimatorController.h"

#include <cmath>

namespace sw {

namespace {

// Turns a JSON tree into a controller whose transitions and conditions refer to states and
// parameters by index instead of by name. Parse fills a local controller in a fixed order,
// parameters, states, default state, then transitions, because the later sections look names up in
// the earlier ones through FindParameter and FindState. The small readers below return a fallback
// for an absent key and throw Failure for a value of the wrong kind. Parse catches that in one
// place and returns an empty optional, so a caller gets either a complete controller or none.
struct Failure {
    std::string Text;
};

// A key that is present with null counts as present, so it fails the type check instead of taking
// the fallback.
std::string Str(const nlohmann::json& node, const char* key, const std::string& fallback = {}) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_string()) throw Failure{std::string("'") + key + "' is not a string"};
    return it->get<std::string>();
}

float Num(const nlohmann::json& node, const char* key, float fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_number()) throw Failure{std::string("'") + key + "' is not a number"};
    const float v = it->get<float>();
    // A value such as 1e300 is a valid JSON number but too large for a float, and would reach the
    // state's speed or the exit time as infinity.
    if (!std::isfinite(v)) throw Failure{std::string("'") + key + "' is not finite"};
    return v;
}

bool Flag(const nlohmann::json& node, const char* key, bool fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_boolean()) throw Failure{std::string("'") + key + "' is not true or false"};
    return it->get<bool>();
}

const nlohmann::json& List(const nlohmann::json& node, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    auto it = node.find(key);
    if (it == node.end()) return empty;
    if (!it->is_array()) throw Failure{std::string("'") + key + "' is not a list"};
    return *it;
}

EAnimatorParameterType ParameterType(const std::string& name) {
    if (name == "bool") return EAnimatorParameterType::Bool;
    if (name == "int") return EAnimatorParameterType::Int;
    if (name == "trigger") return EAnimatorParameterType::Trigger;
    throw Failure{"unknown parameter type '" + name + "'"};
}

EConditionMode ConditionMode(const std::string& name) {
    if (name == "if") return EConditionMode::If;
    if (name == "ifNot") return EConditionMode::IfNot;
    if (name == "equals") return EConditionMode::Equals;
    if (name == "notEqual") return EConditionMode::NotEqual;
    if (name == "greater") return EConditionMode::Greater;
    if (name == "less") return EConditionMode::Less;
    throw Failure{"unknown condition mode '" + name + "'"};
}

}  // namespace

// Malformed input is reported through the return value and, when error is not null, a message; the
// first problem found ends the parse. Indices stored in transitions and conditions are positions
// in States and Parameters, so those vectors must not be reordered afterwards.
std::optional<AnimatorController> AnimatorController::Parse(const nlohmann::json& data, const std::string& path,
                                                            std::string* error) {
    try {
        if (!data.is_object()) throw Failure{"not a JSON object"};
        AnimatorController c;
        c.Path = path;
        c.Model = Str(data, "model");
        for (const auto& p : List(data, "parameters")) {
            if (!p.is_object()) throw Failure{"a parameter is not an object"};
            AnimatorParameter parameter;
            parameter.Name = Str(p, "name");
            if (parameter.Name.empty()) throw Failure{"a parameter has no name"};
            // The new parameter is appended only at the end of the loop body, so this search sees
            // just the earlier ones and a hit means a duplicate.
            if (c.FindParameter(parameter.Name)) throw Failure{"parameter '" + parameter.Name + "' is declared twice"};
            parameter.Type = ParameterType(Str(p, "type", "bool"));
            // Accepts true, false or a whole number for every parameter type; 1.0 is a
            // floating-point number in JSON terms and is refused. On an int parameter, true
            // becomes 1.
            if (auto it = p.find("default"); it != p.end()) {
                if (it->is_boolean())
                    parameter.Default = it->get<bool>() ? 1 : 0;
                else if (it->is_number_integer())
                    parameter.Default = it->get<int>();
                else
                    throw Failure{"default of '" + parameter.Name + "' is not a bool or an integer"};
                // Keeps bools and triggers at 0 or 1: a default of 5 on a bool is stored as 1,
                // while an int keeps 5.
                if (parameter.Type != EAnimatorParameterType::Int) parameter.Default = parameter.Default != 0;
            }
            c.Parameters.push_back(std::move(parameter));
        }
        for (const auto& s : List(data, "states")) {
            if (!s.is_object()) throw Failure{"a state is not an object"};
            AnimatorState state;
            state.Name = Str(s, "name");
            if (state.Name.empty()) throw Failure{"a state has no name"};
            if (c.FindState(state.Name)) throw Failure{"state '" + state.Name + "' is declared twice"};
            state.Clip = Str(s, "clip");
            state.Speed = Num(s, "speed", 1.0f);
            state.Loop = Flag(s, "loop", false);
            for (const auto& b : List(s, "behaviours")) {
                if (!b.is_object()) throw Failure{"a behaviour of '" + state.Name + "' is not an object"};
                AnimatorBehaviourEntry entry{Str(b, "type"), b};
                if (entry.Type.empty()) throw Failure{"a behaviour of '" + state.Name + "' has no type"};
                state.Behaviours.push_back(std::move(entry));
            }
            c.States.push_back(std::move(state));
        }
        // Must come before the default state is read, since front() on an empty vector is
        // undefined.
        if (c.States.empty()) throw Failure{"no states"};
        // Without "defaultState" the first state in the file is the default.
        const std::string initial = Str(data, "defaultState", c.States.front().Name);
        auto defaultState = c.FindState(initial);
        if (!defaultState) throw Failure{"default state '" + initial + "' does not exist"};
        c.DefaultState = *defaultState;

        for (const auto& t : List(data, "transitions")) {
            if (!t.is_object()) throw Failure{"a transition is not an object"};
            AnimatorTransition transition;
            // A transition without "from" starts from any state; From then keeps its initial
            // AnyState.
            const std::string from = Str(t, "from", "Any");
            if (from != "Any") {
                auto index = c.FindState(from);
                if (!index) throw Failure{"transition from unknown state '" + from + "'"};
                transition.From = *index;
            }
            const std::string to = Str(t, "to");
            auto target = c.FindState(to);
            if (!target) throw Failure{"transition to unknown state '" + to + "'"};
            transition.To = *target;
            transition.HasExitTime = Flag(t, "hasExitTime", false);
            transition.ExitTime = Num(t, "exitTime", 1.0f);
            transition.CanTransitionToSelf = Flag(t, "canTransitionToSelf", false);
            for (const auto& k : List(t, "conditions")) {
                if (!k.is_object()) throw Failure{"a condition is not an object"};
                AnimatorCondition condition;
                const std::string name = Str(k, "parameter");
                auto parameter = c.FindParameter(name);
                if (!parameter) throw Failure{"condition on unknown parameter '" + name + "'"};
                condition.Parameter = *parameter;
                const EAnimatorParameterType type = c.Parameters[*parameter].Type;
                // The default mode follows the parameter type, so a bare condition on a bool or
                // trigger means "is set", and one on an int compares for equality.
                condition.Mode = ConditionMode(Str(k, "mode", type == EAnimatorParameterType::Int ? "equals" : "if"));
                const bool intMode = condition.Mode != EConditionMode::If && condition.Mode != EConditionMode::IfNot;
                // Both sides must agree. "greater" on a bool gives true against false and "if" on
                // an int gives false against true; both are refused.
                if (intMode != (type == EAnimatorParameterType::Int))
                    throw Failure{"condition mode does not fit the type of '" + name + "'"};
                // The check above lets this pair through, because neither the mode nor the type is
                // an integer one.
                if (type == EAnimatorParameterType::Trigger && condition.Mode == EConditionMode::IfNot)
                    throw Failure{"a trigger '" + name + "' can only be tested with 'if'"};
                // Without "value" the comparison is against 0, so a bare int condition holds when
                // the parameter equals 0.
                if (auto it = k.find("value"); it != k.end()) {
                    if (!it->is_number_integer()) throw Failure{"condition value on '" + name + "' is not an integer"};
                    condition.Value = it->get<int>();
                }
                transition.Conditions.push_back(condition);
            }
            // An empty condition list is trivially true, so with no exit time either, the
            // transition would hold at once whenever its source state is current.
            if (transition.Conditions.empty() && !transition.HasExitTime)
                throw Failure{"transition to '" + to + "' has neither conditions nor an exit time"};
            c.Transitions.push_back(std::move(transition));
        }
        return c;
    } catch (const Failure& failure) {
        // Callers may pass no error string.
        if (error) *error = failure.Text;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

// Linear scan returning the position in Parameters, or nothing when the name is absent. Parse
// relies on it both to detect duplicates and to resolve conditions.
std::optional<int> AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < Parameters.size(); ++i)
        if (Parameters[i].Name == name) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < States.size(); ++i)
        if (States[i].Name == name) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace sw
