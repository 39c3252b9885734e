// The box of kind Info: a title, a text and OK (whose caption keeps the layout's text).
#pragma once

#include "platform/ui/Text.h"
#include "screens/UIMsgBox.h"

namespace sw {

class MsgBox : public UIMsgBox {
public:
    Handle<Text> contentTxt;
    Handle<Text> titleTxt;
    Handle<Text> buttonTxt;

    void Show(const MsgParam& param) override;

protected:
    void Awake() override;
};

}  // namespace sw
