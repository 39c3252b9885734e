// Pressing a button.
#include "platform/ui/Button.h"

#include "platform/ui/UiJson.h"

namespace sw {

// Guards clicks with one test: Press invokes OnClick only when CanPress holds, and the
// "interactable" setting feeds that test.
void Button::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "interactable", Interactable);
}

bool Button::CanPress() const {
    return Interactable && GetGameObject().ActiveInHierarchy();
}

bool Button::Press() {
    if (!CanPress()) return false;
    OnClick.Invoke();
    return true;
}

}  // namespace sw
