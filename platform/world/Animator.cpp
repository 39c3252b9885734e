// The animator: parameters, state time, transitions and the behaviours of the states.
#include "platform/world/Animator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/world/AnimatorSystem.h"

namespace sw {

namespace {

// The length of a clip the model does not have. A visible error, and a state that still ends.
constexpr float MissingClipLength = 1.0f;

const char* TypeName(EAnimatorParameterType type) {
    switch (type) {
        case EAnimatorParameterType::Bool: return "bool";
        case EAnimatorParameterType::Int: return "int";
        case EAnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

}  // namespace

// Only stores the path; loading waits for Awake.
void Animator::Configure(const nlohmann::json& settings) {
    if (auto it = settings.find("controller"); it != settings.end() && it->is_string())
        controllerPath = it->get<std::string>();
    if (auto it = settings.find("speed"); it != settings.end() && it->is_number()) Speed = it->get<float>();
}

void Animator::Awake() {
    if (AnimatorSystem* animators = System()) animators->Add(*this);
    // A controller set in code before Awake takes precedence over the template's path.
    if (!controller && !controllerPath.empty()) SetController(controllerPath);
}

void Animator::OnDestroy() {
    // A behaviour may be what destroys us; it is still running, so it is freed with us.
    Retire();
}

// Puts the behaviours aside without destroying them; the next Tick frees them, or the animator's
// own destruction. Moving the outer vector hands over its storage, so a per-state list that Tick
// is going through stays where it was.
void Animator::Retire() {
    if (!behaviours.empty()) retired.push_back(std::move(behaviours));
    behaviours.clear();
}

// Looked up on first use, and again if the handle no longer resolves. Callers test the result for
// null.
AnimatorSystem* Animator::System() {
    if (!system) system = Handle<AnimatorSystem>(&AnimatorSystem::Of(GetEngine()));
    return system.Get();
}

// A failed load is logged and leaves the current controller running.
bool Animator::SetController(std::string_view path) {
    auto loaded = GetEngine().GetResources().Load<AnimatorController>(path);
    if (!loaded) {
        Log::Error("Animator of '" + GetGameObject().GetName() + "': no controller at '" + std::string(path) + "'");
        return false;
    }
    SetController(std::move(loaded));
    return true;
}

// Swaps the controller and starts it in its default state. Parameters that match the old ones in
// both name and type keep their values; the rest take the new defaults, so a Bool that has become
// an Int starts afresh. Passing the current controller does nothing and does not restart it.
void Animator::SetController(AnimatorControllerPtr next) {
    if (next == controller) return;
    std::vector<int> kept;
    if (next) {
        kept.reserve(next->Parameters.size());
        for (const AnimatorParameter& p : next->Parameters) {
            int value = p.Default;
            if (controller)
                if (auto old = controller->FindParameter(p.Name); old && controller->Parameters[*old].Type == p.Type)
                    value = values[static_cast<std::size_t>(*old)];
            kept.push_back(value);
        }
    }
    // Only now, because the loop above still needs the old controller to interpret the old
    // `values`.
    controller = std::move(next);
    values = std::move(kept);
    // Tells a running Tick that its state indices and lists no longer apply.
    ++generation;
    state = controller ? controller->DefaultState : 0;
    stateTime = 0.0f;
    // Puts off OnStateEnter to the next Tick, so no behaviour is called from inside SetController.
    pendingEnter = controller != nullptr;

    clipLengths.clear();
    if (controller) {
        AnimatorSystem* animators = System();
        const ClipLengths* provider = animators ? animators->GetClipLengths() : nullptr;
        // Gives one length per state, in the same order, so `state` indexes both lists.
        for (const AnimatorState& st : controller->States) {
            std::optional<float> length;
            if (provider) length = provider->Length(controller->Model, st.Clip);
            // Replacing absent, non-finite and non-positive lengths here keeps the later divisions
            // and fmod on a positive length.
            if (!length || !std::isfinite(*length) || *length <= 0.0f) {
                Log::Error("Animator: controller '" + controller->Path + "' state '" + st.Name + "': no clip '" +
                           st.Clip + "' in model '" + controller->Model + "'");
                length = MissingClipLength;
            }
            clipLengths.push_back(*length);
        }
    }
    BuildBehaviours();
}

void Animator::BuildBehaviours() {
    // The old ones may be running (a behaviour that swaps the controller): they are freed at
    // the next tick, not under their own feet.
    Retire();
    if (!controller) return;
    AnimatorSystem* animators = System();
    // States without behaviours get an empty list, so a state index can be used directly.
    behaviours.resize(controller->States.size());
    for (std::size_t i = 0; i < controller->States.size(); ++i)
        for (const AnimatorBehaviourEntry& entry : controller->States[i].Behaviours) {
            std::unique_ptr<StateMachineBehaviour> b = animators ? animators->CreateBehaviour(entry.Type) : nullptr;
            if (!b) {
                Log::Error("Animator: controller '" + controller->Path + "' state '" + controller->States[i].Name +
                           "': unknown behaviour type '" + entry.Type + "'");
                // The state still works, just without this behaviour.
                continue;
            }
            b->Configure(entry.Settings);
            behaviours[i].push_back(std::move(b));
        }
}

// Shared check of the setters and getters: gives the index into `values` only if the name exists
// with the expected type. `what` is the caller's name for the log. Without a controller it is
// silent; setters then do nothing and getters return false or 0.
std::optional<int> Animator::Parameter(std::string_view name, EAnimatorParameterType type, const char* what) const {
    if (!controller) return std::nullopt;
    auto index = controller->FindParameter(name);
    if (!index) {
        Log::Error("Animator of '" + GetGameObject().GetName() + "': " + what + " of unknown parameter '" +
                   std::string(name) + "'");
        return std::nullopt;
    }
    if (controller->Parameters[static_cast<std::size_t>(*index)].Type != type) {
        Log::Error("Animator of '" + GetGameObject().GetName() + "': " + what + " of '" + std::string(name) + "', a " +
                   TypeName(controller->Parameters[static_cast<std::size_t>(*index)].Type) + " parameter");
        return std::nullopt;
    }
    return index;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto i = Parameter(name, EAnimatorParameterType::Bool, "SetBool")) values[static_cast<std::size_t>(*i)] = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (auto i = Parameter(name, EAnimatorParameterType::Int, "SetInteger")) values[static_cast<std::size_t>(*i)] = value;
}

void Animator::SetTrigger(std::string_view name) {
    // Not cleared at the end of a tick: it waits until Tick takes a transition that tests it, or
    // ResetTrigger is called.
    if (auto i = Parameter(name, EAnimatorParameterType::Trigger, "SetTrigger")) values[static_cast<std::size_t>(*i)] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    if (auto i = Parameter(name, EAnimatorParameterType::Trigger, "ResetTrigger")) values[static_cast<std::size_t>(*i)] = 0;
}

bool Animator::GetBool(std::string_view name) const {
    auto i = Parameter(name, EAnimatorParameterType::Bool, "GetBool");
    return i && values[static_cast<std::size_t>(*i)] != 0;
}

int Animator::GetInteger(std::string_view name) const {
    auto i = Parameter(name, EAnimatorParameterType::Int, "GetInteger");
    return i ? values[static_cast<std::size_t>(*i)] : 0;
}

std::string Animator::CurrentStateName() const {
    return controller ? controller->States[static_cast<std::size_t>(state)].Name : std::string();
}

std::string Animator::CurrentClip() const {
    return controller ? controller->States[static_cast<std::size_t>(state)].Clip : std::string();
}

float Animator::ClipLength() const {
    return controller ? clipLengths[static_cast<std::size_t>(state)] : 0.0f;
}

// Counts loops instead of wrapping: 5 seconds into a 2-second clip gives 2.5. Exit times are
// compared with this number.
float Animator::NormalizedTime() const {
    const float length = ClipLength();
    return length > 0.0f ? stateTime / length : 0.0f;
}

float Animator::ClipTime() const {
    const float length = ClipLength();
    if (length <= 0.0f) return 0.0f;
    if (controller->States[static_cast<std::size_t>(state)].Loop) {
        // 5 seconds into a 2-second clip gives 1. Negative speeds can make the time negative, and
        // fmod keeps the sign: -0.5 becomes 1.5 after the correction below.
        const float t = std::fmod(stateTime, length);
        return t < 0.0f ? t + length : t;
    }
    // A clip that does not loop rests on its end, or on its start when played backwards.
    return std::clamp(stateTime, 0.0f, length);
}

// Exit time and conditions must all hold; a transition with neither holds at once. The caller
// checks that From fits the current state.
bool Animator::Holds(const AnimatorTransition& t) const {
    // Otherwise an any-state transition whose conditions stay true would restart its own target on
    // each tick.
    if (t.From == AnimatorTransition::AnyState && t.To == state && !t.CanTransitionToSelf) return false;
    // With an exit time of 0.9 and a 2-second clip, the transition opens at 1.8 seconds.
    if (t.HasExitTime && NormalizedTime() < t.ExitTime) return false;
    for (const AnimatorCondition& c : t.Conditions) {
        const int v = values[static_cast<std::size_t>(c.Parameter)];
        bool ok = false;
        switch (c.Mode) {
            case EConditionMode::If: ok = v != 0; break;
            case EConditionMode::IfNot: ok = v == 0; break;
            case EConditionMode::Equals: ok = v == c.Value; break;
            case EConditionMode::NotEqual: ok = v != c.Value; break;
            case EConditionMode::Greater: ok = v > c.Value; break;
            case EConditionMode::Less: ok = v < c.Value; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Changes only the state and its clock; Tick makes the exit and enter calls around it.
void Animator::Enter(int next) {
    state = next;
    stateTime = 0.0f;
}

// Advances the state's time and takes at most one transition. OnStateUpdate is called only on
// ticks without a transition; otherwise the old state gets OnStateExit and the new one
// OnStateEnter.
void Animator::Tick(float dt) {
    // The behaviours set aside since the last tick are freed here, before this tick calls any.
    retired.clear();
    // Written as a negation so that a NaN step is refused too; `dt < 0` would let it through.
    if (!controller || !(dt >= 0.0f)) return;
    Handle<Animator> self(this);
    const unsigned startGeneration = generation;
    // Behaviours may destroy the object, swap the controller or disable us: stop the tick then.
    auto stillOurs = [&] { return self && generation == startGeneration; };
    auto callEach = [&](int forState, auto&& call) {
        // Refers into `behaviours`, so the loop must not read it again once the animator is gone
        // or its controller replaced.
        const auto& list = behaviours[static_cast<std::size_t>(forState)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A behaviour that throws is logged, and the others of the state still run.
            try {
                call(*list[i]);
            } catch (const std::exception& e) {
                Log::Error("State behaviour of '" + GetGameObject().GetName() + "': " + e.what());
            }
            // Asked after each call, also one that threw. stillOurs tests the handle first, so
            // `generation` is not read from a destroyed animator.
            if (!stillOurs()) return false;
        }
        return true;
    };

    if (pendingEnter) {
        // Cleared before the calls: if OnStateEnter swaps the controller, the flag set for the new
        // one must survive.
        pendingEnter = false;
        if (!callEach(state, [&](StateMachineBehaviour& b) { b.OnStateEnter(*this); })) return;
    }
    // State speed and animator speed multiply: 0.5 seconds at 2 and 0.5 advance the state by 0.5.
    const float step = dt * controller->States[static_cast<std::size_t>(state)].Speed * Speed;
    // An infinite or NaN step would spoil stateTime for the rest of the state.
    if (std::isfinite(step)) stateTime += step;

    // Any-state transitions are tried before those of the current state. In both passes the first
    // that holds wins, so the order in the controller is a priority.
    const AnimatorTransition* taken = nullptr;
    for (const AnimatorTransition& t : controller->Transitions)
        if (t.From == AnimatorTransition::AnyState && Holds(t)) {
            taken = &t;
            break;
        }
    if (!taken)
        for (const AnimatorTransition& t : controller->Transitions)
            if (t.From == state && Holds(t)) {
                taken = &t;
                break;
            }

    if (!taken) {
        // Computed once, so each behaviour gets the same time.
        const float normalized = NormalizedTime();
        callEach(state, [&](StateMachineBehaviour& b) { b.OnStateUpdate(*this, normalized); });
        return;
    }
    // Uses up only the triggers this transition tests; others stay set. Done before the callbacks,
    // so a trigger set in OnStateExit is kept for a later tick.
    for (const AnimatorCondition& c : taken->Conditions)
        if (controller->Parameters[static_cast<std::size_t>(c.Parameter)].Type == EAnimatorParameterType::Trigger)
            values[static_cast<std::size_t>(c.Parameter)] = 0;
    const int from = state;
    // Copied out now, because `taken` points into the controller and a behaviour may replace that.
    const int to = taken->To;
    // Runs while `state` is still the old one, so CurrentStateName and the time describe the state
    // being left.
    if (!callEach(from, [&](StateMachineBehaviour& b) { b.OnStateExit(*this); })) return;
    Enter(to);
    callEach(to, [&](StateMachineBehaviour& b) { b.OnStateEnter(*this); });
}

}  // namespace sw
