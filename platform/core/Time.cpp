/*
 * Advances the frame clock and works out how many fixed steps the fixed clock needs to keep up
 * with it. BeginFrame only counts them; the fixed clock moves in BeginFixedStep, so the caller has
 * to run each owed step between that and EndFixedStep. With a fixed delta of 0.02, frames of 1/60
 * s owe 0 steps, then 1.
 */
#include "platform/core/Time.h"

#include <algorithm>

namespace sw {

void Time::ExactClock::Advance(double step) {
    if (step != Step) {
        // Now() depends on Step and Count, so the base is taken before either changes.
        Base = Now();
        Step = step;
        Count = 0;
    }
    ++Count;
}

void Time::ExactClock::JumpTo(double now) {
    Base = now;
    Count = 0;
}

Time::Time() : realStart(std::chrono::steady_clock::now()) {}

void Time::SetFixedDeltaTime(double seconds) {
    // A delta of zero would keep the counting loop in BeginFrame from ever ending.
    if (seconds > 0.0) fixedDelta = seconds;
}

double Time::RealTimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
}

int Time::BeginFrame(double dt) {
    deltaTime = std::max(0.0, dt);
    ++frameCount;
    frameClock.Advance(deltaTime);
    const double now = frameClock.Now();
    int steps = 0;
    ExactClock probe = fixedClock;
    while (true) {
        probe.Advance(fixedDelta);
        if (probe.Now() > now + Epsilon) break;
        ++steps;
    }
    if (steps > MaxFixedStepsPerFrame) {
        // Drop the surplus: catch the fixed clock up to where the allowed steps will leave it.
        steps = MaxFixedStepsPerFrame;
        // A 5 s stall at 0.02 owes 250 steps: 100 run, and the clock jumps to 2 s before now.
        fixedClock.JumpTo(now - steps * fixedDelta);
    }
    return steps;
}

void Time::BeginFixedStep() {
    fixedClock.Advance(fixedDelta);
    inFixedStep = true;
}

void Time::EndFixedStep() { inFixedStep = false; }

}  // namespace sw
