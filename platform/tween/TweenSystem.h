// The engine's tweens: one Tweener advanced in the frame's Tweens phase, held by a hidden
// object kept across scenes ("[Tweens]") that is made on first use. The helpers below tween
// a value, an object's local position, or a UI element's anchored position; each tween ends
// quietly when its target object is destroyed.
#pragma once

#include <functional>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/tween/Tweener.h"

namespace sw {

class RectTransform;
class Transform;

class TweenSystem : public Component {
public:
    static TweenSystem& Of(Engine& engine);
    Tweener& Tweens() { return tweener; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Tweener tweener;
    SystemId system;
};

namespace Tween {

// A float between its current reading and `end`; `owner` (may be null) bounds its life.
TweenId Value(Engine& engine, std::function<float()> get, std::function<void(float)> set, float end,
              float duration, EEase ease = EEase::OutQuad, const Object* owner = nullptr,
              std::function<void()> complete = {});
// The object's local position to `end`.
TweenId LocalMove(Transform& target, glm::vec3 end, float duration, EEase ease = EEase::OutQuad,
                  std::function<void()> complete = {});
// A UI element's anchored position to `end` (its place inside its parent).
TweenId AnchorMove(RectTransform& target, glm::vec2 end, float duration, EEase ease = EEase::OutQuad,
                   std::function<void()> complete = {});
// Only the vertical part of the anchored position (a panel sliding up or down).
TweenId AnchorMoveY(RectTransform& target, float endY, float duration, EEase ease = EEase::OutQuad,
                    std::function<void()> complete = {});
bool Kill(Engine& engine, TweenId id, bool complete = false);

}  // namespace Tween
}  // namespace sw
