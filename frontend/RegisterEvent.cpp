#include "frontend/RegisterEvent.h"

#include "frontend/Register.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "screens/UISound.h"

namespace sw {

void RegisterEvent::Start() { registerObj = FindObjectOfType<Register>(); }

void RegisterEvent::Bind() {
    Handle<RegisterEvent> self(this);
    if (regBtn) {
        regBtn->OnClick.AddListener([self] {
            if (self) self->RegisterBtnEvent();
        });
    }
    if (playerNameInput) {
        playerNameInput->OnValueChanged.AddListener([self](const std::string&) {
            if (self) self->OnInputChange();
        });
    }
}

void RegisterEvent::RegisterBtnEvent() {
    if (!registerObj) registerObj = FindObjectOfType<Register>();  // pressed before Start
    if (!registerObj || !playerNameInput) return;
    // A refused name leaves the button enabled and plays no click, so the player can edit the name
    // and press again.
    if (!registerObj->RequestRegister(playerNameInput->Text())) return;
    // One request per visit: the button stays disabled whatever the server answers.
    if (regBtn) regBtn->Interactable = false;
    UISound::Play(ESound::Click);
}

void RegisterEvent::OnInputChange() {
    if (promptText) promptText->Value.clear();
}

}  // namespace sw
