// The headless backend's main loop: runs the engine on a virtual clock with a fixed frame
// delta (1/60 s unless set), so frame arithmetic is exact. Paced, a frame of dt takes at least
// dt of wall-clock time (for runs that talk to real sockets and HTTP, whose time-outs are wall
// time); unpaced (--fast, unit tests) frames run back to back.
#pragma once

#include "platform/core/Engine.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace sw {

class HeadlessRunner {
public:
    static constexpr double DefaultFrameDt = 1.0 / 60.0;

    explicit HeadlessRunner(Engine& engine, double frameDt = DefaultFrameDt, bool paced = false);

    double FrameDt() const { return frameDt; }
    // Ignored unless above zero.
    void SetFrameDt(double seconds);
    bool IsPaced() const { return paced; }
    void SetPaced(bool value) { paced = value; }

    // Runs `frames` frames (stops early when the engine asks to quit).
    void Step(std::int64_t frames = 1);
    // Steps until `condition` holds after a frame or `timeoutSeconds` of virtual time pass.
    // True when it held; a condition true already returns at once without a frame.
    bool StepUntil(const std::function<bool()>& condition, double timeoutSeconds);
    // Runs until the engine asks to quit, or `maxFrames` frames. Returns the frames run.
    std::int64_t Run(std::optional<std::int64_t> maxFrames = std::nullopt);

    Engine& GetEngine() { return engine; }

private:
    void OneFrame();

    Engine& engine;
    double frameDt;
    bool paced;
};

}  // namespace sw
