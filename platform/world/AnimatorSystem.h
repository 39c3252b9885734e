// The animators of one engine: the clip-length provider, the registry of state behaviour
// types, and the Animators phase that ticks every active animator once per frame in the order
// they woke. Lives on the hidden persistent object "[Animators]", made on first use.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/world/ClipLengths.h"
#include "platform/world/StateMachineBehaviour.h"

namespace sw {

class Animator;

class AnimatorSystem : public Component {
public:
    using BehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

    static AnimatorSystem& Of(Engine& engine);

    void SetClipLengths(std::shared_ptr<const ClipLengths> provider) { clipLengths = std::move(provider); }
    const ClipLengths* GetClipLengths() const { return clipLengths.get(); }

    // State behaviour types by name ("BHActionDone").
    void RegisterBehaviour(std::string typeName, BehaviourFactory factory);
    template <class T>
    void RegisterBehaviour(std::string typeName) {
        RegisterBehaviour(std::move(typeName), [] { return std::make_unique<T>(); });
    }
    bool HasBehaviour(std::string_view typeName) const;
    // A new behaviour of that type, or null (the caller logs).
    std::unique_ptr<StateMachineBehaviour> CreateBehaviour(std::string_view typeName) const;

    // Ticks every active and enabled animator by `dt` (the Animators phase passes the frame delta).
    void Tick(float dt);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class Animator;
    void Add(Animator& animator);

    std::shared_ptr<const ClipLengths> clipLengths;
    std::map<std::string, BehaviourFactory, std::less<>> factories;
    std::vector<Handle<Animator>> animators;  // in the order they woke; emptied slots dropped per tick
    SystemId system;
};

}  // namespace sw
