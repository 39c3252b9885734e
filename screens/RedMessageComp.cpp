// Stacking of the red notice lines.
#include "screens/RedMessageComp.h"

#include "platform/core/World.h"
#include "platform/ui/RectTransform.h"

namespace sw {

RedMessageComp::RedMessageComp(GameObject& root) : tranRoot(&root) {
    partOfHeight = Screen::Units().y / 11;  // in the notices' layer units
    top = {0, -5 * partOfHeight};
    bottom = {0, 5 * partOfHeight};
}

void RedMessageComp::MoveAllUp() {
    for (auto i = redTextList.size(); i-- > 0;) {
        RedText* line = redTextList[i].Get();
        if (!line) {
            redTextList.erase(redTextList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (auto* rect = line->GetComponent<RectTransform>()) {
            glm::vec3 p = rect->LocalPosition();
            rect->SetLocalPosition({p.x, p.y + partOfHeight, p.z});
        }
    }
}

void RedMessageComp::Show(const std::string& content) {
    GameObject* root = tranRoot.Get();
    if (!root) return;
    MoveAllUp();
    GameObject* copy = root->GetWorld().Instantiate(TextPrefab, root);
    if (!copy) return;
    // Notices go under the box mask and the boxes of their layer (UiLayers).
    if (GameObject* mask = root->Find("Mask")) copy->SetSiblingIndex(mask->GetSiblingIndex());
    if (auto* rect = copy->GetComponent<RectTransform>()) {
        rect->SetOffsetMax(top);
        rect->SetOffsetMin(bottom);
        rect->SetLocalPosition({0, 2 * partOfHeight, 0});
    }
    auto* line = copy->GetComponent<RedText>();
    if (!line) return;
    line->Show(content);
    redTextList.push_back(Handle<RedText>(line));
}

}  // namespace sw
