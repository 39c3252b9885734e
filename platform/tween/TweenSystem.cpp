// The tweens phase and the position helpers.
#include "platform/tween/TweenSystem.h"

#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace sw {

// Gives an engine a shared Tweener and wraps common moves as tweens on it. Of returns the facility
// the engine already knows, else adopts a TweenSystem found in the world, else creates one on an
// object kept across scenes, and records it so later calls take the short path. Awake hooks
// Tweener::Update into the Tweens phase and OnDestroy unhooks it, since the hook captures this.
// The Tween helpers go through Of, so the first call to one of them sets the system up.
TweenSystem& TweenSystem::Of(Engine& engine) {
    if (auto* known = engine.Facility<TweenSystem>()) return *known;
    World& world = engine.GetWorld();
    if (auto* found = world.FindObjectOfType<TweenSystem>(true)) return engine.SetFacility(*found);
    GameObject& holder = world.CreateGameObject("[Tweens]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<TweenSystem>());
}

void TweenSystem::Awake() {
    system = GetEngine().AddSystem(EFramePhase::Tweens, "Tweens",
                                   [this] { tweener.Update(GetTime().DeltaTime()); });
}

void TweenSystem::OnDestroy() {
    GetEngine().RemoveSystem(system);
}

namespace Tween {
namespace {

// Captures the life token and not the pointer, so the check still works after the owner is
// destroyed. A null owner gives an empty function, which Tweener takes as no life limit.
std::function<bool()> AliveWhile(const Object* owner) {
    if (!owner) return {};
    return [token = owner->LifeToken()] { return !token.expired(); };
}

}  // namespace

TweenId Value(Engine& engine, std::function<float()> get, std::function<void(float)> set, float end,
              float duration, EEase ease, const Object* owner, std::function<void()> complete) {
    return TweenSystem::Of(engine).Tweens().To<float>(
        std::move(get), [set = std::move(set)](const float& v) { set(v); }, end, duration, ease,
        AliveWhile(owner), std::move(complete));
}

TweenId LocalMove(Transform& target, glm::vec3 end, float duration, EEase ease,
                  std::function<void()> complete) {
    // Tweener asks the AliveWhile check before it runs either lambda, so a tween whose target is
    // gone ends without following the handle.
    Handle<Transform> t(&target);
    return TweenSystem::Of(target.GetEngine())
        .Tweens()
        .To<glm::vec3>([t] { return t->LocalPosition(); },
                       [t](const glm::vec3& v) { t->SetLocalPosition(v); }, end, duration, ease,
                       AliveWhile(&target), std::move(complete));
}

TweenId AnchorMove(RectTransform& target, glm::vec2 end, float duration, EEase ease,
                   std::function<void()> complete) {
    Handle<RectTransform> r(&target);
    return TweenSystem::Of(target.GetEngine())
        .Tweens()
        .To<glm::vec2>([r] { return r->Layout.AnchoredPosition; },
                       [r](const glm::vec2& v) { r->Layout.AnchoredPosition = v; }, end, duration, ease,
                       AliveWhile(&target), std::move(complete));
}

TweenId AnchorMoveY(RectTransform& target, float endY, float duration, EEase ease,
                    std::function<void()> complete) {
    // Reads and writes y alone, so x stays free for other code or another tween.
    Handle<RectTransform> r(&target);
    return TweenSystem::Of(target.GetEngine())
        .Tweens()
        .To<float>([r] { return r->Layout.AnchoredPosition.y; },
                   [r](const float& v) { r->Layout.AnchoredPosition.y = v; }, endY, duration, ease,
                   AliveWhile(&target), std::move(complete));
}

bool Kill(Engine& engine, TweenId id, bool complete) {
    return TweenSystem::Of(engine).Tweens().Kill(id, complete);
}

}  // namespace Tween
}  // namespace sw
