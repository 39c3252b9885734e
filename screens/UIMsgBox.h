// Base of every message box: the OK button, the mask to hide on close, and the pop
// animation (0.3 -> 1.2 at 5 per second, then 1.2 -> 1.0 at 8 per second, one step a frame).
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"
#include "screens/MsgParam.h"

namespace sw {

class UIMsgBox : public Component {
public:
    Handle<Button> btnOk;
    Handle<GameObject> mask;
    glm::vec3 smallScale{0.3f, 0.3f, 1};
    glm::vec3 bigScale{1.2f, 1.2f, 1};

    // Shows the box: centred, small, OK wired (close first, then the caller's action), popping.
    virtual void Show(const MsgParam& param);
    // Click sound, mask hidden, box destroyed (at the end of the frame). Only the first close
    // of a box does anything.
    virtual void Close();

    bool IsClosed() const { return closed; }
    // What the box says, for the driver's "box shown" checks.
    const std::string& ShownTitle() const { return shownTitle; }
    const std::string& ShownContent() const { return shownContent; }

protected:
    void Awake() override;

    void Init(const MsgParam& param);
    void InitSize();
    Routine PopMsgBox();
    Routine AdjustToNormalSize();

    std::string shownTitle, shownContent;

private:
    bool closed = false;
};

}  // namespace sw
