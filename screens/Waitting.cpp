// The waiting indicator's dots.
#include "screens/Waitting.h"

namespace sw {

void Waitting::Awake() {
    waitTxt = GetComponentInChildren<Text>(true);
}

void Waitting::OnEnable() {
    curLoopNum = 0;
    Step();  // the first step at once, then every 0.5 s
    InvokeRepeating(
        "Step", [this] { Step(); }, 0.5, 0.5);
}

void Waitting::OnDisable() {
    CancelInvoke("Step");
}

void Waitting::Step() {
    sb = "请稍等";
    sb.append(static_cast<std::size_t>(curLoopNum % loopNum), '.');
    if (Text* text = waitTxt.Get()) text->Value = sb;
    ++curLoopNum;
}

}  // namespace sw
