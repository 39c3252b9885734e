// The phases of one frame, in the order Engine::Step runs them. This list is the one place the
// frame order is written down; facilities plug per-frame work into a phase with
// Engine::AddSystem (systems of one phase run in the order they were added).
#pragma once

namespace sw {

enum class EFramePhase {
    // 1. Input events: backends push keyboard, pointer and text input; network polls may live here.
    Input,
    // 2. Fixed steps, as many as the accumulated time allows (default step 0.02 s). Per step:
    //    components' FixedUpdate, then the FixedStep systems (trigger enter/leave checks).
    FixedStep,
    // 3. Components' Update (Start runs first for components that have not started yet).
    //    (No system phase here: game code owns Update.)
    // 4. Delayed and repeating calls (Invoke, InvokeRepeating), then routines (co_await).
    //    (Run by the engine's scheduler, no system phase.)
    // 5. Animators: state time, transitions, state behaviours.
    Animators,
    // 6. Tweens.
    Tweens,
    // 7. Components' LateUpdate (no system phase).
    // 8. End of frame: destructions that are due, a pending scene switch, then these systems.
    EndOfFrame,
    // 9. Render (desktop backend only; headless has no system here).
    Render,
};

inline const char* FramePhaseName(EFramePhase phase) {
    switch (phase) {
        case EFramePhase::Input: return "Input";
        case EFramePhase::FixedStep: return "FixedStep";
        case EFramePhase::Animators: return "Animators";
        case EFramePhase::Tweens: return "Tweens";
        case EFramePhase::EndOfFrame: return "EndOfFrame";
        case EFramePhase::Render: return "Render";
    }
    return "?";
}

}  // namespace sw
