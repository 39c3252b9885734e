// The Info box's texts.
#include "screens/MsgBox.h"

namespace sw {
namespace {

Text* TextAt(GameObject& root, std::string_view path) {
    GameObject* node = root.Find(path);
    return node ? node->GetComponent<Text>() : nullptr;
}

}  // namespace

void MsgBox::Awake() {
    UIMsgBox::Awake();
    contentTxt = TextAt(GetGameObject(), "Content");
    titleTxt = TextAt(GetGameObject(), "Title");
    buttonTxt = TextAt(GetGameObject(), "BtnOk/Text");
}

void MsgBox::Show(const MsgParam& param) {
    UIMsgBox::Show(param);
    if (Text* t = contentTxt.Get()) t->Value = param.Content;
    if (Text* t = titleTxt.Get()) t->Value = param.Title;
}

}  // namespace sw
