// The objects of a running engine: creation (empty objects and copies of templates),
// activation, destruction at the end of the frame or after a delay, objects kept across scene
// switches, and look-ups by name and type. The engine drives the per-frame hooks through it.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Scene.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

class Component;
class Engine;
class Template;
struct TemplateNode;

class World {
public:
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine& GetEngine() const { return engine; }

    // An empty, active object in the active scene (or under `parent`).
    GameObject& CreateGameObject(std::string name, GameObject* parent = nullptr);

    // A copy of a template. With a parent and no position the template's local transform is
    // kept under the parent; with a position and rotation those are world values. The whole tree
    // is built before any of its components wakes, so Awake can find children and siblings.
    GameObject* Instantiate(const std::shared_ptr<const Template>& source, GameObject* parent = nullptr);
    GameObject* Instantiate(const std::shared_ptr<const Template>& source, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    // The same from a template held by value (copied into shared ownership first).
    GameObject* Instantiate(const Template& source, GameObject* parent = nullptr);
    GameObject* Instantiate(const Template& source, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    // The template at a resource path ("UI/MsgBox"); none (and an error line) when it does not exist.
    GameObject* Instantiate(std::string_view templatePath, GameObject* parent = nullptr);
    GameObject* Instantiate(std::string_view templatePath, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    // A copy of an object that was made from a template (its current name, active flag and
    // local transform, the template's components). Objects built by code cannot be copied:
    // none, and an error line.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);

    // Destroys at the end of this frame, or at the end of the first frame `delay` seconds later.
    // Destroying a Transform is refused; destroying an object destroys its children.
    void Destroy(GameObject* target, double delay = 0.0);
    void Destroy(Component* target, double delay = 0.0);
    // Destroys now: OnDisable/OnDestroy run and handles read empty at once; the memory is kept
    // until the end of the frame, so a component may destroy its own object safely.
    void DestroyImmediate(GameObject* target);
    void DestroyImmediate(Component* target);
    // The object's root survives scene switches.
    void DontDestroyOnLoad(GameObject* target);

    // First active object with this name; a path ("Canvas/Panel") starts at a root object.
    GameObject* Find(std::string_view nameOrPath) const;
    // Every live root object, in creation order.
    std::vector<GameObject*> RootObjects() const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    std::size_t ObjectCount() const;

    // Engine use, in frame order.
    void RunStarts();
    enum class EHook { FixedUpdate, Update, LateUpdate };
    void RunHook(EHook hook);
    void ProcessDestroys();
    void Collect();
    // Engine use: scene switches.
    // Every object but the persistent ones (there is one scene at a time).
    void DestroySceneObjects();
    void SetActiveScene(Scene scene) { activeScene = std::move(scene); }
    const Scene& GetActiveScene() const { return activeScene; }
    void DestroyAll();

private:
    friend class GameObject;
    friend class Component;

    GameObject& NewObject(std::string name, GameObject* parent);
    GameObject* Make(const std::shared_ptr<const Template>& source, GameObject* parent, const glm::vec3* position,
                     const glm::quat* rotation);
    std::shared_ptr<const Template> LoadTemplate(std::string_view templatePath);
    GameObject& Build(const TemplateNode& node, const std::shared_ptr<const Template>& owner, GameObject* parent);
    void FinishBuild(GameObject& root);
    void Register(Component& component);
    void Unregister(Component& component);
    void EndComponent(Component& component);
    void Wake(GameObject& object);
    void WakeComponent(Component& component);
    void Sleep(GameObject& object);
    void Teardown(GameObject& object);
    void TeardownComponent(Component& component);
    void Attach(GameObject& child, GameObject* parent);
    void Detach(GameObject& child);
    void Call(Component& component, void (Component::*hook)(), const char* hookName);

    Engine& engine;
    Scene activeScene;
    std::vector<std::unique_ptr<GameObject>> objects;  // every object, creation order; dead ones until Collect
    std::vector<Component*> live;                      // components with frame hooks; null where destroyed
    // The hook bits of `live`, side by side, so a hook's pass skips the components without it
    // without touching them (a cache miss each, on a crowded island most of the pass).
    std::vector<std::uint8_t> liveHooks;
    // Components woken and not yet started, so RunStarts visits only these instead of every
    // live component twice a frame. One that is disabled or inactive when its turn comes
    // leaves the list; WakeComponent puts it back when it is enabled or activated again.
    std::vector<Handle<Component>> starting;
    std::vector<std::unique_ptr<Component>> deadComponents;
    std::vector<Handle<GameObject>> pendingObjects;
    std::vector<Handle<Component>> pendingComponents;
    // What ProcessDestroys is working through (the pending lists of the round, swapped out).
    std::vector<Handle<GameObject>> destroyingObjects;
    std::vector<Handle<Component>> destroyingComponents;
    struct Delayed {
        Handle<GameObject> Object;
        Handle<Component> Part;
        double Due;
    };
    std::vector<Delayed> delayed;
    bool collectPending = false;  // something was torn down since the last Collect
    // Scratch of Teardown: the subtree being torn down and its components (see Teardown).
    std::vector<GameObject*> teardownNodes;
    std::vector<Handle<Component>> teardownParts;
};

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& object : objects) {
        if (!object->IsAlive() || !object->built) continue;
        if (!includeInactive && !object->ActiveInHierarchy()) continue;
        for (const auto& component : object->components)
            if (component->IsAlive())
                if (auto* typed = dynamic_cast<T*>(component.get())) out.push_back(typed);
    }
    return out;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (const auto& object : objects) {
        if (!object->IsAlive() || !object->built) continue;
        if (!includeInactive && !object->ActiveInHierarchy()) continue;
        for (const auto& component : object->components)
            if (component->IsAlive())
                if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
}

template <class T>
T* GameObject::FindObjectOfType() const {
    return world.FindObjectOfType<T>();
}

template <class T>
T* Component::FindObjectOfType() const {
    return gameObject->GetWorld().FindObjectOfType<T>();
}

}  // namespace sw
