#include "hud/CDComponent.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <cmath>

namespace sw {

namespace {
constexpr const char* TickName = "counter";
}

void CDComponent::Awake() {
    if (Image* image = GetComponent<Image>()) {
        fillImage = Handle<Image>(image);
        image->Filled = true;
        image->SetFillAmount(0.0f);
    }
}

float CDComponent::Fill() const {
    const Image* image = fillImage.Get();
    return image ? image->FillAmount : 0.0f;
}

void CDComponent::StartCounter(float cdTime) {
    if (Button* button = curBtn.Get()) button->Interactable = false;
    GetGameObject().SetActive(true);
    if (Image* image = fillImage.Get()) image->SetFillAmount(1.0f);
    // A cooldown that is no positive number (a broken table) drains in one tick instead of
    // leaving the button disabled for ever.
    speed = cdTime > 0.0f && std::isfinite(cdTime) ? updateRate * (1.0f / cdTime) : 1.0f;
    counting = true;
    // A new start while counting begins again from full.
    CancelInvoke(TickName);
    InvokeRepeating(TickName, [this] { counter(); }, 0.0, updateRate);
}

void CDComponent::counter() {
    Image* image = fillImage.Get();
    const float fill = (image ? image->FillAmount : 0.0f) - speed;
    if (image) image->SetFillAmount(fill);
    if (fill > 0.0f) return;
    CancelInvoke(TickName);
    counting = false;
    GetGameObject().SetActive(false);
    if (Button* button = curBtn.Get()) button->Interactable = true;
}

}  // namespace sw
