// Tween bookkeeping: start, step, kill.
#include "platform/tween/Tweener.h"

#include <algorithm>

namespace sw {

// Keeps tweens in start order and steps them by elapsed time. Start only queues; callbacks run
// from Update, or from Kill when it completes a tween. Ending a tween sets Done, and the entry
// stays in the vector until Update sweeps at its end, so callbacks can start or kill tweens
// without shifting the entries being walked. Running sits behind a unique_ptr, so a reference to
// it survives the vector growing.
TweenId Tweener::Start(TweenSpec spec) {
    auto id = nextId++;
    tweens.push_back(std::make_unique<Running>(Running{id, std::move(spec)}));
    return id;
}

void Tweener::Finish(Running& tween, bool complete) {
    if (tween.Done) return;
    tween.Done = true;
    if (!complete) return;
    if (tween.Spec.Alive && !tween.Spec.Alive()) return;
    // Tweens made by To capture their start in Begin; without it Apply would interpolate from a
    // default value.
    if (!tween.Begun && tween.Spec.Begin) tween.Spec.Begin();
    if (tween.Spec.Apply) tween.Spec.Apply(1.0f);
    if (tween.Spec.Complete) tween.Spec.Complete();
}

bool Tweener::Kill(TweenId id, bool complete) {
    for (auto& t : tweens) {
        if (t->Id == id && !t->Done) {
            Finish(*t, complete);
            // Leaves the loop at once: callbacks run by Finish may grow the vector and invalidate
            // its iterators.
            return true;
        }
    }
    return false;
}

void Tweener::KillAll() {
    for (auto& t : tweens) t->Done = true;
}

bool Tweener::IsActive(TweenId id) const {
    return std::any_of(tweens.begin(), tweens.end(), [id](const auto& t) { return t->Id == id && !t->Done; });
}

std::size_t Tweener::ActiveCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens.begin(), tweens.end(), [](const auto& t) { return !t->Done; }));
}

void Tweener::Update(double dt) {
    // Only the tweens present now step; callbacks may start or kill tweens meanwhile.
    std::size_t count = tweens.size();
    for (std::size_t i = 0; i < count; ++i) {
        Running& t = *tweens[i];
        if (t.Done) continue;
        if (t.Spec.Alive && !t.Spec.Alive()) {
            t.Done = true;
            continue;
        }
        if (!t.Begun) {
            t.Begun = true;
            if (t.Spec.Begin) t.Spec.Begin();
        }
        // With Duration 1 and dt 0.25, the second step has progress 0.5, which OutQuad turns into
        // 0.75.
        t.Elapsed += dt;
        constexpr double kEpsilon = 1e-6;
        float progress = t.Spec.Duration <= 0 || t.Elapsed + kEpsilon >= t.Spec.Duration
                             ? 1.0f
                             : static_cast<float>(t.Elapsed / t.Spec.Duration);
        if (t.Spec.Apply) t.Spec.Apply(Evaluate(t.Spec.Ease, progress));
        if (progress >= 1.0f) {
            t.Done = true;
            if (t.Spec.Complete) t.Spec.Complete();
        }
    }
    std::erase_if(tweens, [](const auto& t) { return t->Done; });
}

}  // namespace sw
