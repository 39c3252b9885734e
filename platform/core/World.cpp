#include "platform/core/World.h"

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <exception>

namespace sw {

World::World(Engine& owner) : engine(owner) {}

// Teardown reaches the scheduler through the engine, so the engine's scheduler must still exist
// when the world is destroyed.
World::~World() { DestroyAll(); }

// Makes an object with its Transform as the first component and `built` still unset, which hides
// it from Find, RootObjects and Wake. Objects are held by pointer, so the returned reference
// survives growth of the list. A dead parent is ignored and the object becomes a root.
GameObject& World::NewObject(std::string name, GameObject* parent) {
    objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& object = *objects.back();
    auto transform = std::make_unique<Transform>();
    object.transform = transform.get();
    transform->gameObject = &object;
    object.components.push_back(std::move(transform));
    object.sceneHandle = activeScene.Handle;
    if (parent && parent->IsAlive()) Attach(object, parent);
    return object;
}

GameObject& World::CreateGameObject(std::string name, GameObject* parent) {
    GameObject& object = NewObject(std::move(name), parent);
    // There is no template tree to wait for, so the object counts as built at once.
    object.built = true;
    return object;
}

GameObject& World::Build(const TemplateNode& node, const std::shared_ptr<const Template>& owner, GameObject* parent) {
    GameObject& object = NewObject(node.Name, parent);
    object.activeSelf = node.Active;
    object.ForgetActivity();
    object.origin = owner;
    object.originNode = &node;
    object.transform->SetLocalPosition(node.Position);
    object.transform->SetLocalRotation(node.Rotation);
    object.transform->SetLocalScale(node.Scale);
    const ComponentRegistry& types = engine.GetComponentTypes();
    for (const auto& entry : node.Components) {
        const ComponentRegistry::Factory* factory = types.Find(entry.Type);
        if (!factory) {
            Log::Error("Template " + (owner ? owner->GetPath() : std::string("?")) + ": unknown component type '" +
                       entry.Type + "' on '" + node.Name + "'");
            continue;
        }
        try {
            (*factory)(object, entry.Settings);
        } catch (const std::exception& e) {
            Log::Error("Template " + (owner ? owner->GetPath() : std::string("?")) + ": component '" + entry.Type +
                       "' on '" + node.Name + "': " + e.what());
        }
    }
    for (const auto& child : node.Children) Build(child, owner, &object);
    return object;
}

// Marks the whole tree before waking any of it, because Wake passes over children that are not
// built and an Awake may look up its siblings with Find. Under an inactive parent the tree is
// built but stays asleep.
void World::FinishBuild(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* node = stack.back();
        stack.pop_back();
        node->built = true;
        for (GameObject* child : node->children) stack.push_back(child);
    }
    if (root.IsAlive() && root.ActiveInHierarchy()) Wake(root);
}

// The common path of the template overloads. Position and rotation are world values, so they are
// set after the object has its parent, and before FinishBuild, so that Awake already sees the
// final place.
GameObject* World::Make(const std::shared_ptr<const Template>& source, GameObject* parent, const glm::vec3* position,
                        const glm::quat* rotation) {
    if (!source) return nullptr;
    GameObject& root = Build(source->Root(), source, parent);
    if (position) root.transform->SetPosition(*position);
    if (rotation) root.transform->SetRotation(*rotation);
    FinishBuild(root);
    // An Awake or OnEnable may have destroyed the new object at once; the caller then gets null.
    // Reading `root` is still valid, since its memory is not released before Collect.
    return root.IsAlive() ? &root : nullptr;
}

GameObject* World::Instantiate(const std::shared_ptr<const Template>& source, GameObject* parent) {
    return Make(source, parent, nullptr, nullptr);
}

GameObject* World::Instantiate(const std::shared_ptr<const Template>& source, glm::vec3 position, glm::quat rotation,
                               GameObject* parent) {
    return Make(source, parent, &position, &rotation);
}

// The objects point at the template's nodes, so a caller's template is copied into shared ownership.
GameObject* World::Instantiate(const Template& source, GameObject* parent) {
    return Make(std::make_shared<const Template>(source), parent, nullptr, nullptr);
}

GameObject* World::Instantiate(const Template& source, glm::vec3 position, glm::quat rotation, GameObject* parent) {
    return Make(std::make_shared<const Template>(source), parent, &position, &rotation);
}

std::shared_ptr<const Template> World::LoadTemplate(std::string_view templatePath) {
    auto source = engine.GetResources().Load<Template>(templatePath);
    if (!source) Log::Error("Instantiate: no template at '" + std::string(templatePath) + "'");
    // A failed load is passed on as null, which Make answers with null.
    return source;
}

GameObject* World::Instantiate(std::string_view templatePath, GameObject* parent) {
    return Make(LoadTemplate(templatePath), parent, nullptr, nullptr);
}

GameObject* World::Instantiate(std::string_view templatePath, glm::vec3 position, glm::quat rotation,
                               GameObject* parent) {
    return Make(LoadTemplate(templatePath), parent, &position, &rotation);
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
    if (!original.IsAlive() || !original.originNode) {
        Log::Error("Instantiate: '" + original.GetName() + "' was not made from a template and cannot be copied");
        return nullptr;
    }
    GameObject& root = Build(*original.originNode, original.origin, parent);
    root.name = original.name;
    root.activeSelf = original.activeSelf;
    root.ForgetActivity();
    root.transform->SetLocalPosition(original.transform->LocalPosition());
    root.transform->SetLocalRotation(original.transform->LocalRotation());
    root.transform->SetLocalScale(original.transform->LocalScale());
    FinishBuild(root);
    return root.IsAlive() ? &root : nullptr;
}

void World::Register(Component& component) {
    if (dynamic_cast<Transform*>(&component)) return;
    component.liveIndex = live.size();
    live.push_back(&component);
    liveHooks.push_back(component.hooks);
}

// The component's calls and routines end, it leaves the frame list and its handles read empty.
void World::EndComponent(Component& component) {
    engine.GetScheduler().Forget(component);
    Unregister(component);
    component.EndLife();
}

void World::Unregister(Component& component) {
    if (component.liveIndex < live.size() && live[component.liveIndex] == &component) {
        live[component.liveIndex] = nullptr;
        liveHooks[component.liveIndex] = 0;
    }
    component.liveIndex = Component::NotListed;
}

// Keeps one failing hook from stopping the frame: a std::exception is logged and the caller goes
// on. Callers set their flags first, so a hook that threw is not run again as if it had never been
// called.
void World::Call(Component& component, void (Component::*hook)(), const char* hookName) {
    try {
        (component.*hook)();
    } catch (const std::exception& e) {
        Log::Error(std::string(hookName) + " of '" + component.GetGameObject().GetName() + "': " + e.what());
    }
}

void World::WakeComponent(Component& component) {
    if (!component.IsAlive()) return;
    if (!component.awoken) {
        component.awoken = true;
        Call(component, &Component::Awake, "Awake");
    }
    if (component.IsAlive() && component.enabled && !component.enableNotified &&
        component.GetGameObject().ActiveInHierarchy()) {
        component.enableNotified = true;
        Call(component, &Component::OnEnable, "OnEnable");
    }
    if (component.IsAlive() && !component.started && !component.startQueued &&
        component.liveIndex != Component::NotListed) {
        component.startQueued = true;
        starting.emplace_back(&component);
    }
}

// Wakes an object's own components before its children. Both lists are copied into handles first,
// since a hook may add or remove entries; whatever has died by its turn reads as null, and waking
// stops once the object is no longer active.
void World::Wake(GameObject& object) {
    std::vector<Handle<Component>> parts;
    for (const auto& component : object.components) parts.emplace_back(component.get());
    for (auto& part : parts)
        if (Component* component = part.Get(); component && object.ActiveInHierarchy()) WakeComponent(*component);
    std::vector<Handle<GameObject>> kids(object.children.begin(), object.children.end());
    for (auto& kid : kids)
        if (GameObject* child = kid.Get(); child && child->built && child->ActiveInHierarchy()) Wake(*child);
}

void World::Sleep(GameObject& object) {
    std::vector<Handle<Component>> parts;
    for (const auto& component : object.components) parts.emplace_back(component.get());
    for (auto& part : parts) {
        Component* component = part.Get();
        if (!component) continue;
        // Routines end with deactivation, even on a component that never had OnEnable; calls made
        // with Invoke are left running.
        engine.GetScheduler().StopAllCoroutines(*component);
        if (component->enableNotified) {
            component->enableNotified = false;
            Call(*component, &Component::OnDisable, "OnDisable");
        }
    }
    std::vector<Handle<GameObject>> kids(object.children.begin(), object.children.end());
    // A child that is inactive by its own flag was already asleep, so its subtree is skipped.
    for (auto& kid : kids)
        if (GameObject* child = kid.Get(); child && child->activeSelf) Sleep(*child);
}

void World::Attach(GameObject& child, GameObject* parent) {
    child.parent = parent;
    child.ForgetActivity();
    if (parent) parent->children.push_back(&child);
}

void World::Detach(GameObject& child) {
    if (GameObject* parent = child.parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &child), siblings.end());
        child.sceneHandle = parent->GetRoot().sceneHandle;
        child.persistent = parent->GetRoot().persistent;
    }
    child.parent = nullptr;
    child.ForgetActivity();
}

// Queues the object for ProcessDestroys; until then it stays alive. A delay of zero or less means
// the next processing. A delayed request made at 10.0 with 1.5 falls due at 11.5 and leaves
// `pendingDestroy` unset, so an immediate request can still overtake it.
void World::Destroy(GameObject* target, double delay) {
    if (!target || !target->IsAlive()) return;
    if (delay > 0.0) {
        delayed.push_back({Handle<GameObject>(target), {}, engine.GetTime().TimeSinceStart() + delay});
        return;
    }
    // Keeps a second request from queueing the same object twice.
    if (target->pendingDestroy) return;
    target->pendingDestroy = true;
    pendingObjects.emplace_back(target);
}

void World::Destroy(Component* target, double delay) {
    if (!target || !target->IsAlive()) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroy: a Transform cannot be destroyed; destroy its object instead");
        return;
    }
    if (delay > 0.0) {
        delayed.push_back({{}, Handle<Component>(target), engine.GetTime().TimeSinceStart() + delay});
        return;
    }
    if (target->pendingDestroy) return;
    target->pendingDestroy = true;
    pendingComponents.emplace_back(target);
}

void World::DestroyImmediate(GameObject* target) {
    // Hooks run and handles empty before this returns, but the memory stays until Collect, so a
    // component may destroy its own object from inside a method.
    if (target && target->IsAlive()) Teardown(*target);
}

void World::DestroyImmediate(Component* target) {
    if (!target || !target->IsAlive()) return;
    if (dynamic_cast<Transform*>(target)) {
        Log::Error("Destroy: a Transform cannot be destroyed; destroy its object instead");
        return;
    }
    TeardownComponent(*target);
}

void World::DontDestroyOnLoad(GameObject* target) {
    if (target && target->IsAlive()) target->GetRoot().persistent = true;
}

void World::Teardown(GameObject& object) {
    // Whole subtree, parents before children: first OnDisable, then OnDestroy, then the handles die.
    // The lists live in two scratch vectors that every teardown shares, so destroying a room's
    // objects one after another allocates nothing here. An OnDisable or OnDestroy that tears
    // down more appends behind this call's entries and cuts back to them before returning, so
    // this call reads its entries by index (the vectors may move as they grow).
    const std::size_t firstNode = teardownNodes.size();
    const std::size_t firstPart = teardownParts.size();
    struct CutBack {
        World& world;
        std::size_t nodes, parts;
        ~CutBack() {
            world.teardownNodes.resize(nodes);
            world.teardownParts.resize(parts);
        }
    } cutBack{*this, firstNode, firstPart};

    teardownNodes.push_back(&object);
    // The list grows while it is walked, which gives the subtree level by level. The inner loop
    // runs over the object's own child list, so growth of `teardownNodes` does not disturb it.
    for (std::size_t i = firstNode; i < teardownNodes.size(); ++i)
        for (GameObject* child : teardownNodes[i]->children)
            if (child->IsAlive()) teardownNodes.push_back(child);
    const std::size_t endNode = teardownNodes.size();
    for (std::size_t i = firstNode; i < endNode; ++i)
        for (const auto& component : teardownNodes[i]->components) teardownParts.emplace_back(component.get());
    const std::size_t endPart = teardownParts.size();

    // Each handle is read again in every pass, because an earlier hook may have torn down that
    // component already.
    for (std::size_t i = firstPart; i < endPart; ++i)
        if (Component* component = teardownParts[i].Get(); component && component->enableNotified) {
            component->enableNotified = false;
            Call(*component, &Component::OnDisable, "OnDisable");
        }
    // A component that never had Awake gets no OnDestroy.
    for (std::size_t i = firstPart; i < endPart; ++i)
        if (Component* component = teardownParts[i].Get(); component && component->awoken)
            Call(*component, &Component::OnDestroy, "OnDestroy");
    for (std::size_t i = firstPart; i < endPart; ++i)
        if (Component* component = teardownParts[i].Get()) EndComponent(*component);
    // A nested teardown from a hook may already have ended and detached this object. Only the top
    // of the subtree is unlinked; the links below it go when the objects are freed.
    if (object.IsAlive()) Detach(object);
    for (std::size_t i = firstNode; i < endNode; ++i) teardownNodes[i]->EndLife();
    collectPending = true;
}

void World::TeardownComponent(Component& component) {
    Handle<Component> part(&component);
    if (component.enableNotified) {
        component.enableNotified = false;
        Call(component, &Component::OnDisable, "OnDisable");
    }
    if (part && component.awoken) Call(component, &Component::OnDestroy, "OnDestroy");
    // The hooks above may have destroyed this component themselves, in which case the work is
    // already done.
    if (!part) return;
    EndComponent(component);
    collectPending = true;
    auto& owned = component.GetGameObject().components;
    auto slot = std::find_if(owned.begin(), owned.end(), [&](const auto& c) { return c.get() == &component; });
    if (slot != owned.end()) {
        // Ownership moves to a holding list instead of ending here, because the component may be
        // on the call stack of its own destruction. Collect frees it.
        deadComponents.push_back(std::move(*slot));
        owned.erase(slot);
    }
}

// Only active, built objects are found. A plain name matches at any depth, the oldest object
// first. With a slash, "Room/Door/Handle" takes a root named "Room" and asks it for "Door/Handle";
// if that fails, the next root of the same name is tried.
GameObject* World::Find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view rootName = nameOrPath.substr(0, slash);
        for (const auto& object : objects)
            if (object->IsAlive() && object->built && !object->parent && object->name == rootName &&
                object->ActiveInHierarchy())
                if (GameObject* found = object->Find(nameOrPath.substr(slash + 1));
                    found && found->ActiveInHierarchy())
                    return found;
        return nullptr;
    }
    for (const auto& object : objects)
        if (object->IsAlive() && object->built && object->name == nameOrPath && object->ActiveInHierarchy())
            return object.get();
    return nullptr;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& object : objects)
        if (object->IsAlive() && object->built && !object->parent) roots.push_back(object.get());
    return roots;
}

std::size_t World::ObjectCount() const {
    return static_cast<std::size_t>(
        std::count_if(objects.begin(), objects.end(), [](const auto& object) { return object->IsAlive(); }));
}

void World::RunStarts() {
    if (starting.empty()) return;
    // In the order of the frame list, as when every live component was walked: components
    // woken in another order (an object activated after a later one was made) start in the
    // order they were added. Components woken by a Start go behind and start in this pass.
    std::sort(starting.begin(), starting.end(), [](const Handle<Component>& a, const Handle<Component>& b) {
        const Component* x = a.Get();
        const Component* y = b.Get();
        return (x ? x->liveIndex : Component::NotListed) < (y ? y->liveIndex : Component::NotListed);
    });
    for (std::size_t i = 0; i < starting.size(); ++i) {
        Component* component = starting[i].Get();
        if (!component || component->started) continue;
        if (!component->awoken || !component->IsActiveAndEnabled() || component->liveIndex == Component::NotListed) {
            component->startQueued = false;
            continue;
        }
        component->started = true;
        component->startQueued = false;
        Call(*component, &Component::Start, "Start");
    }
    starting.clear();
}

void World::RunHook(EHook hook) {
    void (Component::*method)() = nullptr;
    const char* name = "";
    std::uint8_t bit = 0;
    switch (hook) {
        case EHook::FixedUpdate:
            method = &Component::FixedUpdate;
            name = "FixedUpdate";
            bit = Component::HookFixed;
            break;
        case EHook::Update:
            method = &Component::Update;
            name = "Update";
            bit = Component::HookUpdate;
            break;
        case EHook::LateUpdate:
            method = &Component::LateUpdate;
            name = "LateUpdate";
            bit = Component::HookLate;
            break;
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
        // A type without this hook is passed over by its bits alone (a destroyed one has none).
        if (!(liveHooks[i] & bit)) continue;
        Component* component = live[i];
        if (!component || !component->started || !component->IsActiveAndEnabled()) continue;
        Call(*component, method, name);
    }
}

// Moves due delayed requests into the pending lists, then tears down what is pending. A delayed
// entry whose target has died in the meantime simply drops out when it falls due.
void World::ProcessDestroys() {
    const double now = engine.GetTime().TimeSinceStart();
    std::vector<Delayed> waiting;
    for (auto& entry : delayed) {
        if (entry.Due > now + Time::Epsilon) {
            waiting.push_back(entry);
            continue;
        }
        if (GameObject* object = entry.Object.Get()) Destroy(object);
        if (Component* component = entry.Part.Get()) Destroy(component);
    }
    delayed = std::move(waiting);

    // OnDestroy may destroy more; settle within a few rounds, the rest waits for the next frame.
    // Each round takes the pending lists by swapping them with the lists of the round, so both
    // keep their capacity from frame to frame: a room's worth of handles is neither regrown nor
    // freed every frame (freeing one large block makes the allocator sweep every small block
    // the teardown has just freed).
    for (int round = 0; round < 8 && (!pendingObjects.empty() || !pendingComponents.empty()); ++round) {
        destroyingComponents.swap(pendingComponents);
        // Components go before objects, so an object that a component's OnDestroy queues is still
        // taken in the same round. A target that is already gone reads as null and is skipped.
        for (auto& part : destroyingComponents)
            if (Component* component = part.Get()) TeardownComponent(*component);
        destroyingComponents.clear();
        destroyingObjects.swap(pendingObjects);
        for (auto& target : destroyingObjects)
            if (GameObject* object = target.Get()) Teardown(*object);
        destroyingObjects.clear();
    }
}

void World::Collect() {
    if (!collectPending) return;
    collectPending = false;
    // Components added to an object while it was being torn down end with it.
    for (auto& object : objects)
        if (!object->IsAlive())
            for (auto& component : object->components)
                if (component->IsAlive() || component->liveIndex != Component::NotListed) {
                    EndComponent(*component);
                }
    deadComponents.clear();
    std::erase_if(objects, [](const auto& object) { return !object->IsAlive(); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (!live[i]) continue;
        live[kept] = live[i];
        liveHooks[kept] = liveHooks[i];
        live[kept]->liveIndex = kept;
        ++kept;
    }
    live.resize(kept);
    liveHooks.resize(kept);
}

// Tears down each root not marked persistent, with its whole subtree. The limit of 8 rounds ends
// the loop even if every OnDestroy makes another object.
void World::DestroySceneObjects() {
    // Objects made by OnDestroy during the teardown would belong to no live scene: take them too.
    for (int round = 0; round < 8; ++round) {
        bool any = false;
        for (GameObject* root : RootObjects())
            if (root->IsAlive() && !root->persistent) {
                Teardown(*root);
                any = true;
            }
        if (!any) break;
    }
}

// Unlike DestroySceneObjects, this spares no persistent roots.
void World::DestroyAll() {
    for (GameObject* root : RootObjects())
        if (root->IsAlive()) Teardown(*root);
    // Objects still under construction (a throwing builder) have no built root; end them too.
    for (auto& object : objects)
        if (object->IsAlive() && !object->parent) Teardown(*object);
    pendingObjects.clear();
    pendingComponents.clear();
    delayed.clear();
    // Set by hand so that Collect runs even if there was nothing to tear down.
    collectPending = true;
    Collect();
}

}  // namespace sw
