// A gained-prop notice's one second on screen.
#include "screens/GetPropMsgBox.h"

namespace sw {

void GetPropMsgBox::Awake() {
    ContentLab = GetComponentInChildren<Text>(true);
}

void GetPropMsgBox::Show(const std::string& str, std::function<void()> onClosed) {
    callback = std::move(onClosed);
    if (Text* text = ContentLab.Get()) text->Value = "获得 " + str;
    Invoke(
        "Close", [this] { Close(); }, visibleTime);
}

void GetPropMsgBox::Close() {
    if (auto done = std::move(callback)) done();
    callback = nullptr;
    Destroy(&GetGameObject());
}

}  // namespace sw
