// The box of kind OKCancel: OK runs the caller's action after closing; cancel only closes.
#pragma once

#include "platform/ui/Text.h"
#include "screens/UIMsgBox.h"

namespace sw {

class MsgOkCancelBox : public UIMsgBox {
public:
    Handle<Button> cancelBtn;
    Handle<Text> titleLab;
    Handle<Text> content;

    void Show(const MsgParam& param) override;

protected:
    void Awake() override;
};

}  // namespace sw
