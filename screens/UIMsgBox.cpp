// Showing, closing and the pop animation of a message box.
#include "screens/UIMsgBox.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "audio/SoundManager.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace sw {
namespace {

glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace

void UIMsgBox::Awake() {
    if (GameObject* ok = GetGameObject().Find("BtnOk")) btnOk = ok->GetComponent<Button>();
}

void UIMsgBox::InitSize() {
    smallScale = {0.3f, 0.3f, 1};
    bigScale = {1.2f, 1.2f, 1};
    if (auto* rect = GetComponent<RectTransform>()) rect->SetLocalPosition({0, 0, 0});
    GetTransform().SetLocalScale(smallScale);
}

void UIMsgBox::Init(const MsgParam& param) {
    InitSize();
    mask = param.Mask;
}

void UIMsgBox::Show(const MsgParam& param) {
    Init(param);
    if (Button* ok = btnOk.Get()) {
        // The box stays pressable until the end of the frame it closed in; a second press in
        // that frame must not run the caller's action again (a restart twice, say).
        ok->OnClick.AddListener([this, onOk = param.OkCallBack] {
            if (closed) return;
            Close();
            if (onOk) onOk();
        });
    }
    shownTitle = param.Title;
    shownContent = param.Content;
    StartCoroutine(PopMsgBox(), "PopMsgBox");
}

void UIMsgBox::Close() {
    if (closed) return;
    closed = true;
    if (SoundManager* sound = SoundManager::Instance()) sound->UIPlay(ESound::Click);
    if (GameObject* m = mask.Get()) m->SetActive(false);
    Destroy(&GetGameObject());
}

// Stage 1: grow from the current scale towards bigScale; the frame that begins with t >= 1
// hands over to stage 2, which takes its first step in that same frame.
Routine UIMsgBox::PopMsgBox() {
    float t = 0;
    const glm::vec3 start = GetTransform().LocalScale();
    while (t < 1) {
        t += static_cast<float>(GetTime().DeltaTime()) * 5;
        GetTransform().SetLocalScale(Lerp(start, bigScale, t));
        co_await NextFrame{};
    }
    co_await AdjustToNormalSize();
}

Routine UIMsgBox::AdjustToNormalSize() {
    float u = 0;
    const glm::vec3 start = GetTransform().LocalScale();
    while (u < 1) {
        u += static_cast<float>(GetTime().DeltaTime()) * 8;
        GetTransform().SetLocalScale(Lerp(start, glm::vec3(1, 1, 1), u));
        co_await NextFrame{};
    }
}

}  // namespace sw
