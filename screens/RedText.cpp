// The red line's fade.
#include "screens/RedText.h"

#include "platform/core/Time.h"

namespace sw {

void RedText::Awake() {
    contentTxt = GetComponentInChildren<Text>(true);
}

void RedText::Show(const std::string& content) {
    Text* text = contentTxt.Get();
    if (!text) return;
    text->Value = content;
    curColor = text->Color;
    StartCoroutine(Disappear(), "Disappear");
}

Routine RedText::Disappear() {
    co_await Seconds{1.0};
    float alpha = curColor.A;
    const float changeSpeed = alpha / (showTime / static_cast<float>(GetTime().DeltaTime()));
    while (true) {
        alpha -= changeSpeed;
        if (alpha <= 0) {
            curColor.A = 0;
            if (Text* text = contentTxt.Get()) text->Color = curColor;
            Destroy(&GetGameObject());
            co_return;
        }
        curColor.A = alpha;
        if (Text* text = contentTxt.Get()) text->Color = curColor;
        co_await NextFrame{};
    }
}

}  // namespace sw
