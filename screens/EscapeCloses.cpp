// The engine's list of shown closable panels, newest last.
#include "screens/EscapeCloses.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Button.h"
#include "screens/MsgBoxManager.h"

namespace sw {
namespace {

struct Shown {
    std::vector<EscapeCloses*> Panels;  // registered in OnEnable, removed in OnDisable
    std::int64_t ClosedOnFrame = -1;
};

}  // namespace

EscapeCloses& EscapeCloses::Add(GameObject& panel, Button& closeButton) {
    EscapeCloses& closes = panel.AddComponent<EscapeCloses>();
    closes.Close = [button = Handle<Button>(closeButton)] {
        if (Button* b = button.Get(); b && b->CanPress()) b->Press();
    };
    return closes;
}

bool EscapeCloses::Handled(Engine& engine, bool thisFrameOnly) {
    const Shown& shown = engine.Services().Get<Shown>();
    return (!thisFrameOnly && !shown.Panels.empty()) || shown.ClosedOnFrame == engine.GetTime().FrameCount();
}

void EscapeCloses::MarkHandled(Engine& engine) {
    engine.Services().Get<Shown>().ClosedOnFrame = engine.GetTime().FrameCount();
}

void EscapeCloses::OnEnable() {
    GetEngine().Services().Get<Shown>().Panels.push_back(this);
}

void EscapeCloses::OnDisable() {
    auto& panels = GetEngine().Services().Get<Shown>().Panels;
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
}

void EscapeCloses::Update() {
    Shown& shown = GetEngine().Services().Get<Shown>();
    if (shown.Panels.empty() || shown.Panels.back() != this) return;
    if (!Keyboard::Of(GetEngine()).GetKeyDown("Escape")) return;
    // A message box above every panel takes the key itself.
    if (const MsgBoxManager* boxes = MsgBoxManager::Instance(); boxes && boxes->CurrentMsgBox()) return;
    if (shown.ClosedOnFrame == GetEngine().GetTime().FrameCount()) return;  // one panel per press
    shown.ClosedOnFrame = GetEngine().GetTime().FrameCount();
    if (Close) Close();
    else GetGameObject().SetActive(false);
}

}  // namespace sw
