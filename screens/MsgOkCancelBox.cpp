// The OK/cancel box: cancel closes without running anything.
#include "screens/MsgOkCancelBox.h"

namespace sw {

void MsgOkCancelBox::Awake() {
    UIMsgBox::Awake();
    GameObject& root = GetGameObject();
    if (GameObject* node = root.Find("BtnCancel")) cancelBtn = node->GetComponent<Button>();
    if (GameObject* node = root.Find("Title")) titleLab = node->GetComponent<Text>();
    if (GameObject* node = root.Find("Content")) content = node->GetComponent<Text>();
}

void MsgOkCancelBox::Show(const MsgParam& param) {
    UIMsgBox::Show(param);
    if (Button* cancel = cancelBtn.Get()) cancel->OnClick.AddListener([this] { Close(); });
    if (Text* t = titleLab.Get()) t->Value = param.Title;
    if (Text* t = content.Get()) t->Value = param.Content;
}

}  // namespace sw
