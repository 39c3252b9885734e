#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace sw {

Component::Component() = default;

Component::~Component() = default;

Transform& Component::GetTransform() const { return gameObject->GetTransform(); }

Engine& Component::GetEngine() const { return gameObject->GetEngine(); }

World& Component::GetWorld() const { return gameObject->GetWorld(); }

const Time& Component::GetTime() const { return GetEngine().GetTime(); }

Scheduler& Component::GetScheduler() const { return GetEngine().GetScheduler(); }

void Component::SetEnabled(bool value) {
    // Setting the current value again, or changing a component that is no longer alive, leaves the
    // flag untouched and calls no hook.
    if (enabled == value || !IsAlive()) return;
    enabled = value;
    // While the object is unbuilt or inactive only the flag changes.
    if (!gameObject->built || !gameObject->ActiveInHierarchy()) return;
    if (value) {
        gameObject->GetWorld().WakeComponent(*this);
    } else if (enableNotified) {
        // OnDisable goes out only if OnEnable ran before it, so the two stay paired. The flag is
        // cleared before the call, so code reached from inside the hook already sees the pair as
        // closed.
        enableNotified = false;
        gameObject->GetWorld().Call(*this, &Component::OnDisable, "OnDisable");
    }
}

GameObject* Component::Instantiate(const std::shared_ptr<const Template>& source, GameObject* parent) const {
    return GetWorld().Instantiate(source, parent);
}

GameObject* Component::Instantiate(const std::shared_ptr<const Template>& source, glm::vec3 position,
                                   glm::quat rotation, GameObject* parent) const {
    return GetWorld().Instantiate(source, position, rotation, parent);
}

GameObject* Component::Instantiate(const GameObject& original, GameObject* parent) const {
    return GetWorld().Instantiate(original, parent);
}

GameObject* Component::Instantiate(std::string_view templatePath, GameObject* parent) const {
    return GetWorld().Instantiate(templatePath, parent);
}

GameObject* Component::Instantiate(std::string_view templatePath, glm::vec3 position, glm::quat rotation,
                                   GameObject* parent) const {
    return GetWorld().Instantiate(templatePath, position, rotation, parent);
}

void Component::Destroy(GameObject* target, double delay) const { GetWorld().Destroy(target, delay); }

void Component::Destroy(Component* target, double delay) const { GetWorld().Destroy(target, delay); }

void Component::DontDestroyOnLoad(GameObject* target) const { GetWorld().DontDestroyOnLoad(target); }

void Component::Invoke(std::string name, std::function<void()> fn, double delay) {
    GetScheduler().Invoke(*this, std::move(name), std::move(fn), delay);
}

void Component::InvokeRepeating(std::string name, std::function<void()> fn, double firstDelay, double period) {
    GetScheduler().InvokeRepeating(*this, std::move(name), std::move(fn), firstDelay, period);
}

void Component::CancelInvoke() { GetScheduler().CancelInvoke(*this); }

void Component::CancelInvoke(std::string_view name) { GetScheduler().CancelInvoke(*this, name); }

bool Component::IsInvoking() const { return GetScheduler().IsInvoking(*this); }

bool Component::IsInvoking(std::string_view name) const { return GetScheduler().IsInvoking(*this, name); }

// The enabled flag is not tested, so a disabled component on an active object can still start a
// routine. A refusal is logged under the object's name, which means the component must already be
// attached.
bool Component::CanStartRoutine(const std::string& name) const {
    // An inactive object cannot run routines (they would be stopped at once anyway).
    if (IsAlive() && gameObject->ActiveInHierarchy()) return true;
    Log::Error("StartCoroutine '" + name + "': '" + gameObject->GetName() + "' is inactive");
    return false;
}

RoutineId Component::StartCoroutine(Routine routine, std::string name) {
    // A refused start returns a default RoutineId, and the routine passed in is destroyed with the
    // parameter.
    if (!CanStartRoutine(name)) return {};
    return GetScheduler().StartCoroutine(*this, std::move(routine), std::move(name));
}

RoutineId Component::StartCoroutine(std::function<Routine()> body, std::string name) {
    // The check comes before the body is handed on, so a refused start runs none of the lambda's
    // code.
    if (!CanStartRoutine(name)) return {};
    return GetScheduler().StartCoroutine(*this, std::move(body), std::move(name));
}

void Component::StopCoroutine(std::string_view name) { GetScheduler().StopCoroutine(*this, name); }

// The id alone selects the routine; unlike the overload taking a name, this one does not pass the
// component as owner.
void Component::StopCoroutine(RoutineId id) { GetScheduler().StopCoroutine(id); }

void Component::StopAllCoroutines() { GetScheduler().StopAllCoroutines(*this); }

}  // namespace sw
