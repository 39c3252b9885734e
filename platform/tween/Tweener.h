// Runs tweens: values moved from where they stand to a target over a duration with an
// easing curve. The frame loop advances every tween once per frame in its tweens phase.
// A tween reads its start value on its first step, so a tween started while another moves
// the same value continues from wherever that one left it.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/tween/Ease.h"

namespace sw {

using TweenId = std::uint64_t;

struct TweenSpec {
    float Duration = 0;  // seconds; 0 jumps to the end on the first step
    EEase Ease = EEase::OutQuad;
    std::function<void()> Begin;       // first step, before the first Apply: capture the start
    std::function<void(float)> Apply;  // eased progress in [0, 1] (OutBack may pass 1 briefly)
    std::function<void()> Complete;    // after the final Apply
    std::function<bool()> Alive;       // false once the target is gone: the tween just ends
};

class Tweener {
public:
    TweenId Start(TweenSpec spec);

    // Moves a value between its current reading and `end`.
    template <class T>
    TweenId To(std::function<T()> get, std::function<void(const T&)> set, T end, float duration,
               EEase ease = EEase::OutQuad, std::function<bool()> alive = {},
               std::function<void()> complete = {}) {
        auto from = std::make_shared<T>();
        TweenSpec spec;
        spec.Duration = duration;
        spec.Ease = ease;
        spec.Begin = [from, get] { *from = get(); };
        spec.Apply = [from, set, end](float k) { set(*from + (end - *from) * k); };
        spec.Complete = std::move(complete);
        spec.Alive = std::move(alive);
        return Start(std::move(spec));
    }

    // Ends a tween where it stands (or at its end when `complete`); false if it was not running.
    bool Kill(TweenId id, bool complete = false);
    void KillAll();
    bool IsActive(TweenId id) const;
    std::size_t ActiveCount() const;

    // Advances every running tween by `dt` seconds. Tweens started during the step take their
    // first step in the next frame. A tween within 1e-6 s of its end counts as at its end, so
    // 60 frames of 1/60 s finish a 1 s tween.
    void Update(double dt);

private:
    struct Running {
        TweenId Id;
        TweenSpec Spec;
        double Elapsed = 0;
        bool Begun = false;
        bool Done = false;
    };
    void Finish(Running& tween, bool complete);

    std::vector<std::unique_ptr<Running>> tweens;
    TweenId nextId = 1;
};

}  // namespace sw
