// Base of every behaviour attached to a game object. The engine calls the hooks below; a
// component overrides what it needs. Order for one component:
//   Awake (once, when its object is first active) -> OnEnable -> Start (once, before its first
//   FixedUpdate/Update) -> per frame FixedUpdate / Update / LateUpdate while enabled and active
//   -> OnDisable (when disabled or deactivated) -> OnDestroy (once, when destroyed).
// The constructor runs before the component is attached: use Awake for set-up that needs the
// object. The helpers below (Instantiate, Destroy, Invoke, StartCoroutine...) reach the engine
// through the owning object.
#pragma once

#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Scheduler.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sw {

class Engine;
class GameObject;
class Template;
class Time;
class Transform;
class World;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject& GetGameObject() const { return *gameObject; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;
    World& GetWorld() const;
    const Time& GetTime() const;

    bool IsEnabled() const { return enabled; }
    // Enabling calls OnEnable, disabling OnDisable, when the object is active.
    void SetEnabled(bool value);
    // Enabled, and its object active in the hierarchy. Inline (in GameObject.h): the frame loop
    // asks it of every component it visits.
    inline bool IsActiveAndEnabled() const;

    // Components on the owning object (see GameObject for the details).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T& AddComponent();

    // Engine services, for game code written in the usual style.
    GameObject* Instantiate(const std::shared_ptr<const Template>& source, GameObject* parent = nullptr) const;
    GameObject* Instantiate(const std::shared_ptr<const Template>& source, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr) const;
    GameObject* Instantiate(std::string_view templatePath, GameObject* parent = nullptr) const;
    GameObject* Instantiate(std::string_view templatePath, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr) const;
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr) const;
    void Destroy(GameObject* target, double delay = 0.0) const;
    void Destroy(Component* target, double delay = 0.0) const;
    void DontDestroyOnLoad(GameObject* target) const;
    template <class T>
    T* FindObjectOfType() const;

    void Invoke(std::string name, std::function<void()> fn, double delay);
    void Invoke(std::function<void()> fn, double delay) { Invoke({}, std::move(fn), delay); }
    void InvokeRepeating(std::string name, std::function<void()> fn, double firstDelay, double period);
    void InvokeRepeating(std::function<void()> fn, double firstDelay, double period) {
        InvokeRepeating({}, std::move(fn), firstDelay, period);
    }
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;

    RoutineId StartCoroutine(Routine routine, std::string name = {});
    // A lambda routine: StartCoroutine([this, count]() -> Routine { ... }). The lambda is kept
    // alive while the routine runs, so its captures stay valid.
    RoutineId StartCoroutine(std::function<Routine()> body, std::string name = {});
    void StopCoroutine(std::string_view name);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    bool HasAwoken() const { return awoken; }
    bool HasStarted() const { return started; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Trigger volumes (SphereTrigger): a volume of this object and one of `other` began or
    // ceased to overlap. Sent after fixed steps, and at once when a volume leaves the checks.
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnTriggerExit(GameObject& /*other*/) {}

private:
    friend class World;
    friend class GameObject;
    friend class TriggerSystem;

    // Which per-frame hooks a component type overrides, so the frame loop visits only those
    // (most components have no per-frame work). A hook declared by the type or a base between
    // it and Component, in whatever section, counts as overridden: naming it from here then
    // gives another member or is refused as inaccessible.
    enum EHookBits : std::uint8_t { HookFixed = 1, HookUpdate = 2, HookLate = 4, HookAll = 7 };
    template <class T>
    static constexpr std::uint8_t HooksOf() {
        using Hook = void (Component::*)();
        std::uint8_t bits = 0;
        // Two branches with one body each time: the second condition does not compile when the
        // first holds (the hook is not accessible from here), so they cannot be one condition.
        // NOLINTBEGIN(bugprone-branch-clone)
        if constexpr (!requires { &T::FixedUpdate; }) bits |= HookFixed;
        else if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Hook>) bits |= HookFixed;
        if constexpr (!requires { &T::Update; }) bits |= HookUpdate;
        else if constexpr (!std::is_same_v<decltype(&T::Update), Hook>) bits |= HookUpdate;
        if constexpr (!requires { &T::LateUpdate; }) bits |= HookLate;
        else if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Hook>) bits |= HookLate;
        // NOLINTEND(bugprone-branch-clone)
        return bits;
    }

    Scheduler& GetScheduler() const;
    bool CanStartRoutine(const std::string& name) const;

    static constexpr std::size_t NotListed = static_cast<std::size_t>(-1);

    GameObject* gameObject = nullptr;
    std::size_t liveIndex = NotListed;  // slot in the world's list of components with frame hooks
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enableNotified = false;  // OnEnable ran and OnDisable has not since
    bool startQueued = false;     // in the world's list of components waiting to start
    bool pendingDestroy = false;
    std::uint8_t hooks = HookAll;  // HooksOf the component's type, set when it is added
};

}  // namespace sw

// Template members are defined after GameObject, in GameObject.h.
#include "platform/core/GameObject.h"
