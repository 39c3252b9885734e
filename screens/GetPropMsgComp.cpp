// Taking the next gained-prop notice off the queue.
#include "screens/GetPropMsgComp.h"

#include "audio/SoundManager.h"
#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"
#include "screens/GetPropMsgBox.h"

namespace sw {

void GetPropMsgComp::Update() {
    GameObject* parent = parentTran.Get();
    if (msgQueue.empty() || bCurHasMsgBox || !parent) return;
    std::string text = std::move(msgQueue.front());
    msgQueue.pop_front();
    if (SoundManager* sound = SoundManager::Instance()) sound->UIPlay(ESound::GetProp);
    GameObject* copy = parent->GetWorld().Instantiate(getPropMsgBoxPrefab, parent);
    if (!copy) return;
    // Under the box mask and the boxes of its layer (UiLayers).
    if (GameObject* mask = parent->Find("Mask")) copy->SetSiblingIndex(mask->GetSiblingIndex());
    if (auto* rect = copy->GetComponent<RectTransform>()) rect->SetLocalPosition({0, 0, 0});
    auto* box = copy->GetComponent<GetPropMsgBox>();
    if (!box) return;
    // The notice may outlive this queue only while the manager is torn down: then it is a no-op.
    box->Show(text, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->OnCurBoxClosed();
    });
    bCurHasMsgBox = true;
}

}  // namespace sw
