#include "hud/UIBagPanel.h"

#include "hud/BagLayout.h"
#include "hud/UIBag.h"
#include "hud/UIBagItem.h"
#include "hud/UIMakePanel.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"
#include "hud/PropCaption.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"
#include "screens/UISound.h"

#include <algorithm>

namespace sw {

UIBagPanel& UIBagPanel::Show(World& world) {
    UIBagPanel* panel = Find(world);
    if (panel == nullptr) panel = &BagLayout::BuildBagPanel(world);
    panel->GetGameObject().GetParent()->SetActive(true);
    panel->GetGameObject().SetActive(true);
    return *panel;
}

UIBagPanel* UIBagPanel::Find(World& world) { return world.FindObjectOfType<UIBagPanel>(true); }

void UIBagPanel::Start() {
    if (UIBag* grid = uiBag.Get()) grid->Init([this](UIBagItem& cell) { OnClickSetCurItem(cell); });

    if (auto* rect = GetComponent<RectTransform>()) {
        const float height = rect->Size().y;
        float barHeight = 0;
        if (GameObject* bar = shortCutRoot.Get())
            if (auto* barRect = bar->GetComponent<RectTransform>()) barHeight = barRect->Size().y;
        srcY = rect->Layout.AnchoredPosition.y;
        endY = srcY + (height - barHeight);
    }

    for (const Handle<UIBagItem>& handle : shortCutItems) {
        UIBagItem* slot = handle.Get();
        if (slot == nullptr) continue;
        if (slot->button)
            slot->button->OnClick.AddListener([this, handle] {
                if (UIBagItem* tapped = handle.Get()) OnClickShortCutItem(*tapped);
            });
        slot->UnSelected();
        slot->GetGameObject().SetActive(false);
    }
    if (UIBagItem* empty = emptyShortCut.Get()) {
        empty->Init(0);
        if (empty->button) empty->button->OnClick.AddListener([this] { OnClickEmptyShortCut(); });
        curSelectBagItem = emptyShortCut;
    }
    OnClickMoveUp();
}

void UIBagPanel::Resize(float height, float barHeight) {
    auto* rect = GetComponent<RectTransform>();
    if (!rect || rect->Layout.SizeDelta.y == height) return;
    const float lowered = -(height - barHeight);
    rect->Layout.SizeDelta.y = height;
    if (!HasStarted()) {
        // Start measures the slide from where the panel stands: lowered.
        rect->Layout.AnchoredPosition.y = lowered;
        return;
    }
    if (slide != 0) Tween::Kill(GetEngine(), slide);
    slide = 0;
    srcY = lowered;
    endY = srcY + (height - barHeight);
    rect->Layout.AnchoredPosition.y = up ? endY : srcY;
}

void UIBagPanel::RefreshBag() {
    if (UIBag* grid = uiBag.Get()) grid->Refresh();
    // A selection whose count is 0 is dropped, the empty hand's included: the role is told to
    // hold nothing and no slot is current until the next pick.
    UIBagItem* current = curSelectBagItem.Get();
    if (current != nullptr && current->Count() == 0) {
        HoldProp(nullptr);
        current->UnSelected();
        curSelectBagItem = nullptr;
    }
}

void UIBagPanel::RefreshShortCut() {
    for (const Handle<UIBagItem>& handle : shortCutItems)
        if (UIBagItem* slot = handle.Get(); slot && slot->Data && slot->GetGameObject().ActiveSelf())
            slot->RefreshCount();
}

void UIBagPanel::OnMakeProp(const protocol::PropMakeResp& resp) {
    if (UIMakePanel* panel = makePanel.Get()) panel->OnMakeProp(resp);
    RefreshBag();
}

void UIBagPanel::ShowBar(bool shown) {
    if (GameObject* bar = shortCutRoot.Get()) bar->SetActive(shown);
    if (UIBagItem* empty = emptyShortCut.Get()) empty->GetGameObject().SetActive(shown);
}

void UIBagPanel::OnClickBagTab(bool noVoice) {
    if (!noVoice) UISound::Play(ESound::ClickTag);
    if (GameObject* page = bagPanel.Get()) page->SetActive(true);
    if (UIMakePanel* page = makePanel.Get()) page->GetGameObject().SetActive(false);
    ShowBar(true);
}

void UIBagPanel::OnClickMakeTab() {
    UISound::Play(ESound::ClickTag);
    if (GameObject* page = bagPanel.Get()) page->SetActive(false);
    if (UIMakePanel* page = makePanel.Get()) page->GetGameObject().SetActive(true);
    ShowBar(false);
}

void UIBagPanel::ShowRaisedParts(bool shown) {
    for (const char* name : {"BagTab", "MakeTab", "Caption"})
        if (GameObject* tab = GetGameObject().Find(name)) tab->SetActive(shown);
    if (shown) return;
    if (GameObject* page = bagPanel.Get()) page->SetActive(false);
    if (UIMakePanel* page = makePanel.Get()) page->GetGameObject().SetActive(false);
}

void UIBagPanel::OnClickMoveUp() {
    Slide(endY, 1.0f);
    ShowRaisedParts(true);
    OnClickBagTab(true);
    if (GameObject* mask = bagPanelMask.Get()) mask->SetActive(false);
    if (moveDownBtn) moveDownBtn->GetGameObject().SetActive(true);
    up = true;
}

void UIBagPanel::OnClickMoveDown() {
    UISound::Play(ESound::Click);
    // Once down, the tabs and pages below the screen's edge are put away, so nothing off the
    // screen counts as shown or can be pressed.
    Handle<UIBagPanel> self(this);
    Slide(srcY, 0.5f, [self] {
        if (UIBagPanel* panel = self.Get(); panel && !panel->up) panel->ShowRaisedParts(false);
    });
    // Lowered, only the bar shows: lowering from the crafting tab (which hides the bar) would
    // otherwise leave an empty strip while the number keys pick slots nobody sees.
    ShowBar(true);
    if (GameObject* mask = bagPanelMask.Get()) mask->SetActive(true);
    if (moveDownBtn) moveDownBtn->GetGameObject().SetActive(false);
    up = false;
}

void UIBagPanel::Slide(float y, float duration, std::function<void()> done) {
    // A slide started before this one would otherwise keep pulling the panel its own way.
    if (slide != 0) Tween::Kill(GetEngine(), slide);
    if (auto* rect = GetComponent<RectTransform>())
        slide = Tween::AnchorMoveY(*rect, y, duration, EEase::OutQuad, std::move(done));
}

void UIBagPanel::OnClickSetCurItem(UIBagItem& item) {
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (player != nullptr && player->Form == pbcomm::FormZombie) return;
    UIBagItem* current = curSelectBagItem.Get();
    if (current != nullptr && current->Type() == item.Type() && current->Count() > 0) return;
    UISound::Play(ESound::ClickTag);

    const auto select = [this](UIBagItem& slot) {
        if (UIBagItem* previous = curSelectBagItem.Get(); previous && previous != &slot) previous->UnSelected();
        curSelectBagItem = Handle<UIBagItem>(slot);
        slot.Selected();
        if (Text* line = caption.Get()) line->Value = slot.Data ? PropCaption::Describe(slot.Data->type()) : "空手";
    };
    for (const Handle<UIBagItem>& handle : shortCutItems) {
        UIBagItem* slot = handle.Get();
        if (slot && slot->GetGameObject().ActiveSelf() && slot->Type() == item.Type() && slot->Count() >= 1) {
            select(*slot);
            if (item.Data) SelectNewProp(*item.Data);
            return;
        }
    }
    if (shortCutItems.empty() || !item.Data) return;
    // The bar shifts right by one; the last slot's entry falls off.
    for (std::size_t k = shortCutItems.size() - 1; k >= 1; --k) {
        UIBagItem* from = shortCutItems[k - 1].Get();
        UIBagItem* to = shortCutItems[k].Get();
        if (from && to && from->GetGameObject().ActiveSelf() && from->Data) {
            to->Init(from->Data);
            to->GetGameObject().SetActive(true);
        }
    }
    if (UIBagItem* first = shortCutItems[0].Get()) {
        first->GetGameObject().SetActive(true);
        first->Init(item.Data);
        select(*first);
    }
    SelectNewProp(*item.Data);
}

void UIBagPanel::OnClickShortCutItem(UIBagItem& slot) {
    if (slot.Count() == 0) return;
    UISound::Play(ESound::ClickTag);
    slot.Selected();
    OnClickSetCurItem(slot);
}

void UIBagPanel::OnClickEmptyShortCut() {
    UIBagItem* empty = emptyShortCut.Get();
    if (empty == nullptr) return;
    if (UIBagItem* previous = curSelectBagItem.Get(); previous && previous != empty) previous->UnSelected();
    empty->Selected();
    curSelectBagItem = emptyShortCut;
    if (empty->Data) SelectNewProp(*empty->Data);
}

void UIBagPanel::PickShortCut(int n) {
    if (n < 1 || n > static_cast<int>(shortCutItems.size())) return;
    UIBagItem* slot = shortCutItems[static_cast<std::size_t>(n - 1)].Get();
    if (slot == nullptr || !slot->GetGameObject().ActiveSelf()) return;
    OnClickShortCutItem(*slot);
}

std::vector<UIBagItem*> UIBagPanel::BarSlots() const {
    std::vector<UIBagItem*> bar;
    if (UIBagItem* empty = emptyShortCut.Get()) bar.push_back(empty);
    for (const Handle<UIBagItem>& handle : shortCutItems)
        if (UIBagItem* slot = handle.Get(); slot && slot->GetGameObject().ActiveSelf() && slot->Count() > 0)
            bar.push_back(slot);
    return bar;
}

void UIBagPanel::CycleShortCut(int step) {
    const std::vector<UIBagItem*> bar = BarSlots();
    if (bar.empty()) return;
    const auto at = std::find(bar.begin(), bar.end(), curSelectBagItem.Get());
    const int count = static_cast<int>(bar.size());
    const int from = at == bar.end() ? 0 : static_cast<int>(at - bar.begin());
    UIBagItem* next = bar[static_cast<std::size_t>(((from + step) % count + count) % count)];
    if (next == emptyShortCut.Get())
        OnClickEmptyShortCut();
    else
        OnClickShortCutItem(*next);
}

void UIBagPanel::SelectNewProp(const pbcomm::PropItem& entry) { HoldProp(entry.count() != 0 ? &entry : nullptr); }

void UIBagPanel::HoldProp(const pbcomm::PropItem* entry) {
    if (onSelectProp) onSelectProp(entry);
}

}  // namespace sw
