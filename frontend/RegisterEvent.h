// Input bindings of the registration scene: the register button sends the name field's text
// through the scene's Register controller; any change of the field clears the prompt.
#pragma once

#include "platform/core/Component.h"

namespace sw {

class Register;
class Button;
class InputField;
class Text;

class RegisterEvent : public Component {
public:
    // Hooks the button and the field to this object; the scene's builder calls it once the
    // fields are set, so a press in the scene's first frame already counts.
    void Bind();
    void RegisterBtnEvent();
    void OnInputChange();

    Handle<Button> regBtn;
    Handle<InputField> playerNameInput;
    Handle<Text> promptText;

protected:
    void Start() override;

private:
    Handle<Register> registerObj;
};

}  // namespace sw
