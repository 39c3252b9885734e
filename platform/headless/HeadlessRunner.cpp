#include "platform/headless/HeadlessRunner.h"

#include <chrono>
#include <thread>

namespace sw {

HeadlessRunner::HeadlessRunner(Engine& owner, double dt, bool pacedToWallClock)
    : engine(owner), frameDt(dt > 0.0 ? dt : DefaultFrameDt), paced(pacedToWallClock) {}

void HeadlessRunner::SetFrameDt(double seconds) {
    if (seconds > 0.0) frameDt = seconds;
}

void HeadlessRunner::OneFrame() {
    const auto start = std::chrono::steady_clock::now();
    engine.Step(frameDt);
    // The start is taken afresh each frame, so a step slower than frameDt returns without sleeping
    // and later frames don't catch up.
    if (paced)
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(frameDt)));
}

void HeadlessRunner::Step(std::int64_t frames) {
    for (std::int64_t i = 0; i < frames && !engine.IsQuitRequested(); ++i) OneFrame();
}

bool HeadlessRunner::StepUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    Engine::Scope scope(engine);  // the condition reads this engine's services between frames
    if (condition()) return true;
    const double deadline = engine.GetTime().TimeSinceStart() + timeoutSeconds;
    while (!engine.IsQuitRequested() && engine.GetTime().TimeSinceStart() + Time::Epsilon < deadline) {
        OneFrame();
        if (condition()) return true;
    }
    return false;
}

std::int64_t HeadlessRunner::Run(std::optional<std::int64_t> maxFrames) {
    std::int64_t frames = 0;
    while (!engine.IsQuitRequested() && (!maxFrames || frames < *maxFrames)) {
        OneFrame();
        ++frames;
    }
    return frames;
}

}  // namespace sw
