// The frame clock. Time since start advances by the frame delta each frame; it is computed as
// (start of the current run of equal deltas) + (frames in that run) x delta, so a constant
// virtual delta (1/60 s) gives exact frame arithmetic without drift from repeated additions.
// The fixed-step clock works the same way with the fixed delta.
#pragma once

#include <chrono>
#include <cstdint>

namespace sw {

class Time {
public:
    // Times closer than this count as equal when a due time is compared with the clock.
    static constexpr double Epsilon = 1e-9;

    Time();

    // Frame delta in seconds; inside FixedUpdate it is the fixed delta.
    double DeltaTime() const { return inFixedStep ? fixedDelta : deltaTime; }
    double FixedDeltaTime() const { return fixedDelta; }
    void SetFixedDeltaTime(double seconds);
    // Seconds of frame clock since the engine started (sum of frame deltas, including this frame's).
    double TimeSinceStart() const { return frameClock.Now(); }
    // Time of the fixed-step clock (equals TimeSinceStart within a step's tolerance).
    double FixedTime() const { return fixedClock.Now(); }
    // Wall-clock seconds since the engine was created, unaffected by the virtual clock.
    double RealTimeSinceStartup() const;
    // Frames begun since start; the first frame is frame 1.
    std::int64_t FrameCount() const { return frameCount; }
    bool InFixedStep() const { return inFixedStep; }

    // Upper bound of fixed steps in one frame, so a stall cannot snowball (surplus time is dropped).
    int MaxFixedStepsPerFrame = 100;

    // Engine use: start a frame of `dt` seconds; returns how many fixed steps it owes.
    int BeginFrame(double dt);
    void BeginFixedStep();
    void EndFixedStep();

private:
    // Sum of equal steps without accumulated rounding: base + count x step.
    struct ExactClock {
        double Base = 0.0;
        double Step = 0.0;
        std::int64_t Count = 0;
        double Now() const { return Base + static_cast<double>(Count) * Step; }
        void Advance(double step);
        void JumpTo(double now);
    };

    ExactClock frameClock;
    ExactClock fixedClock;
    double deltaTime = 0.0;
    double fixedDelta = 0.02;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    std::chrono::steady_clock::time_point realStart;
};

}  // namespace sw
