// A node of the scene: a name, an active flag, a parent and children, a Transform and the
// components attached to it. Objects are created and destroyed through the World (or the
// helpers of Component); the World owns them. Hold a Handle<GameObject> across frames.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Engine;
class Template;
class Transform;
class World;
struct TemplateNode;

class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& GetName() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    // Its own flag, whatever the parents say.
    bool ActiveSelf() const { return activeSelf; }
    // Active itself and every parent active: only then do its components run. Cached: the
    // frame loop asks for every component it visits, and walking up the parents each time was
    // a good part of a frame with many objects. The cache is cleared for the object and its
    // subtree when its own flag or its parent changes.
    bool ActiveInHierarchy() const {
        if (activity != EActivity::Unknown) return activity == EActivity::Active;
        return WorkOutActivity();
    }
    // Shows or hides the object; components get OnEnable / OnDisable as the hierarchy state changes.
    void SetActive(bool value);

    Transform& GetTransform() const { return *transform; }
    World& GetWorld() const { return world; }
    Engine& GetEngine() const;
    // The scene the object belongs to (its root's scene).
    Scene GetScene() const;
    Handle<GameObject> GetHandle() { return Handle<GameObject>(this); }
    // Destroy was called and takes effect at the end of the frame.
    bool IsDestroyPending() const { return pendingDestroy; }

    GameObject* GetParent() const { return parent; }
    // Moves the object under `newParent` (null: to the root of its scene). With
    // `worldPositionStays` the world position, rotation and scale are kept. A parent that is
    // the object itself or one of its descendants is refused (logged).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    const std::vector<GameObject*>& GetChildren() const { return children; }
    std::size_t ChildCount() const { return children.size(); }
    GameObject* GetChild(std::size_t index) const { return index < children.size() ? children[index] : nullptr; }
    // Place among the parent's children (drawing order of screen elements follows it).
    // Root objects have index 0.
    std::size_t GetSiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by a path of names separated by '/', e.g. "Panel/BtnOk"; null when absent.
    GameObject* Find(std::string_view path) const;
    GameObject& GetRoot();
    bool IsChildOf(const GameObject& ancestor) const;

    // Adds a component of type T; it wakes at once when the object is active and already built.
    template <class T>
    T& AddComponent();
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Every component in the order added, destroyed ones included (check IsAlive).
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its parents.
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    T* FindObjectOfType() const;

    // Every component, the Transform first. Valid for this frame only.
    std::vector<Component*> GetAllComponents() const;

private:
    friend class World;
    friend class Component;

    Component& AttachComponent(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    bool WorkOutActivity() const;
    // Forgets the cached activity of this object and its descendants. A descendant's cache is
    // only ever filled after its parent's, so the walk stops at an object already unknown.
    void ForgetActivity();

    World& world;
    std::string name;
    Transform* transform = nullptr;
    GameObject* parent = nullptr;
    std::vector<GameObject*> children;
    std::vector<std::unique_ptr<Component>> components;
    int sceneHandle = 0;
    bool activeSelf = true;
    bool built = false;  // set once its tree is complete; until then components do not wake
    bool persistent = false;
    bool pendingDestroy = false;
    enum class EActivity : std::uint8_t { Unknown, Active, Inactive };
    mutable EActivity activity = EActivity::Unknown;  // ActiveInHierarchy, cached
    // The template node this object was made from, so it can be copied; null for code-built objects.
    std::shared_ptr<const Template> origin;
    const TemplateNode* originNode = nullptr;
};

template <class T>
T& GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T> needs T derived from Component");
    auto component = std::make_unique<T>();
    component->hooks = Component::HooksOf<T>();
    return static_cast<T&>(AttachComponent(std::move(component)));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : components)
        if (component->IsAlive())
            if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& component : components)
        if (component->IsAlive())
            if (auto* typed = dynamic_cast<T*>(component.get())) out.push_back(typed);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& component : components)
        if (component->IsAlive())
            if (auto* typed = dynamic_cast<T*>(component.get())) {
                out.push_back(typed);
                if (firstOnly) return;
            }
    for (GameObject* child : children) {
        if (!child->IsAlive()) continue;
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* node = this; node; node = node->parent)
        if (T* found = node->GetComponent<T>()) return found;
    return nullptr;
}

inline bool Component::IsActiveAndEnabled() const {
    return enabled && IsAlive() && gameObject->built && gameObject->ActiveInHierarchy();
}

// Component's template members, now that GameObject is complete.
template <class T>
T* Component::GetComponent() const {
    return gameObject->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject->GetComponentInChildren<T>(includeInactive);
}

template <class T>
T& Component::AddComponent() {
    return gameObject->AddComponent<T>();
}

}  // namespace sw

// World.h defines FindObjectOfType, which needs the World complete.
#include "platform/core/World.h"
// Every object has a Transform; users of GameObject get it complete.
#include "platform/core/Transform.h"
