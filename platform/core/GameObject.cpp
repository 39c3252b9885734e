#include "platform/core/GameObject.h"

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

#include <glm/common.hpp>

#include <algorithm>

namespace sw {

GameObject::GameObject(World& owner, std::string objectName) : world(owner), name(std::move(objectName)) {}

GameObject::~GameObject() = default;

bool GameObject::WorkOutActivity() const {
    const bool active = activeSelf && (!parent || parent->ActiveInHierarchy());
    activity = active ? EActivity::Active : EActivity::Inactive;
    return active;
}

void GameObject::ForgetActivity() {
    if (activity == EActivity::Unknown) return;
    activity = EActivity::Unknown;
    for (GameObject* child : children) child->ForgetActivity();
}

void GameObject::SetActive(bool value) {
    if (activeSelf == value || !IsAlive()) return;
    const bool was = built && ActiveInHierarchy();
    activeSelf = value;
    ForgetActivity();
    const bool now = built && ActiveInHierarchy();
    if (!was && now)
        world.Wake(*this);
    else if (was && !now)
        world.Sleep(*this);
}

Engine& GameObject::GetEngine() const { return world.GetEngine(); }

Scene GameObject::GetScene() const {
    const GameObject* root = this;
    while (root->parent) root = root->parent;
    if (root->persistent) return Scene{"DontDestroyOnLoad", -1};
    if (root->sceneHandle == world.GetActiveScene().Handle) return world.GetActiveScene();
    return Scene{"", root->sceneHandle};
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (!IsAlive() || newParent == parent) return;
    // A parent from the object's own subtree would close a loop, and walks up such as GetRoot
    // would never end.
    if (newParent && (newParent == this || newParent->IsChildOf(*this) || !newParent->IsAlive())) {
        Log::Error("SetParent: '" + name + "' cannot go under '" + newParent->name + "'");
        return;
    }
    // Read before Detach, because world values depend on the parent chain.
    const glm::vec3 position = transform->Position();
    const glm::quat rotation = transform->Rotation();
    const glm::vec3 scale = transform->LossyScale();
    const bool was = built && ActiveInHierarchy();

    world.Detach(*this);
    world.Attach(*this, newParent);

    if (worldPositionStays) {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        // Local scale is world scale over parent scale, per axis: 2 under a parent of 4 becomes
        // 0.5. A zero parent axis keeps the world value, avoiding a division by zero.
        const glm::vec3 parentScale = newParent ? newParent->transform->LossyScale() : glm::vec3(1.0f);
        transform->SetLocalScale(glm::vec3(parentScale.x != 0.0f ? scale.x / parentScale.x : scale.x,
                                           parentScale.y != 0.0f ? scale.y / parentScale.y : scale.y,
                                           parentScale.z != 0.0f ? scale.z / parentScale.z : scale.z));
    }
    const bool now = built && ActiveInHierarchy();
    if (!was && now)
        world.Wake(*this);
    else if (was && !now)
        world.Sleep(*this);
}

std::size_t GameObject::GetSiblingIndex() const {
    if (!parent) return 0;
    const auto& siblings = parent->children;
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void GameObject::SetSiblingIndex(std::size_t index) {
    if (!parent) return;
    auto& siblings = parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // The index is clamped after the erase: with A, B, C, moving A to 3 clamps to 2 and gives B,
    // C, A.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

void GameObject::SetAsLastSibling() {
    if (parent) SetSiblingIndex(parent->children.size());
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        // The first living child with the name is taken, without backtracking: a second child of
        // the same name is not searched if the rest of the path fails.
        for (GameObject* child : node->children)
            if (child->IsAlive() && child->name == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node == this ? nullptr : const_cast<GameObject*>(node);
}

GameObject& GameObject::GetRoot() {
    GameObject* root = this;
    while (root->parent) root = root->parent;
    return *root;
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (const GameObject* node = parent; node; node = node->parent)
        if (node == &ancestor) return true;
    return false;
}

Component& GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component& added = *component;
    added.gameObject = this;
    // The reference stays valid when the vector grows, since it holds pointers to the components.
    components.push_back(std::move(component));
    if (!IsAlive()) {
        // A destroyed object takes no new life: the component is born ended.
        added.EndLife();
        return added;
    }
    world.Register(added);
    if (built && IsAlive() && ActiveInHierarchy()) world.WakeComponent(added);
    return added;
}

// Raw pointers in a fresh vector, so adding components while walking it does not disturb the loop.
std::vector<Component*> GameObject::GetAllComponents() const {
    std::vector<Component*> out;
    for (const auto& component : components)
        if (component->IsAlive()) out.push_back(component.get());
    return out;
}

}  // namespace sw
