// The bag panel of the HUD: two tabs (the bag grid and the crafting panel) and a shortcut bar
// that keeps the most recently picked props, slot 0 first. Picking a prop makes the local role
// hold it (through SelectNewProp, which the HUD supplies). The panel slides up to open and
// back down to close, leaving the shortcut bar on screen.
#pragma once

#include "Protocol.pb.h"
#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/tween/Tweener.h"

#include <functional>
#include <vector>

namespace sw {

class Button;
class GameObject;
class RectTransform;
class Text;
class UIBag;
class UIBagItem;
class UIMakePanel;
class World;

class UIBagPanel : public Component {
public:
    // The panel of the active scene, built there (under its own screen layer) when there is
    // none yet, and shown. The HUD builds its panel with itself (HudLayout).
    static UIBagPanel& Show(World& world);
    // The panel of the world, or null when none was built.
    static UIBagPanel* Find(World& world);

    void RefreshBag();
    void RefreshShortCut();
    // Hands a crafting reply to the crafting panel, then rebuilds the bag grid.
    void OnMakeProp(const protocol::PropMakeResp& resp);

    void OnClickBagTab(bool noVoice);
    void OnClickMakeTab();
    void OnClickMoveUp();
    void OnClickMoveDown();

    void OnClickSetCurItem(UIBagItem& item);
    void OnClickShortCutItem(UIBagItem& slot);
    void OnClickEmptyShortCut();
    void SelectNewProp(const pbcomm::PropItem& entry);
    // Picks shortcut slot n (1 = the most recently picked) as a tap on it does; a slot that is
    // not shown, or empty, is left alone. The number keys pick through this.
    void PickShortCut(int n);
    // Moves the pick along the bar (the empty hand, then the shown slots in order), wrapping
    // round at both ends. The pad's shoulder buttons cycle through this.
    void CycleShortCut(int step);

    // Gives the panel a new height: the slide's ends follow (it rises by its height less the
    // bar's), and a panel at rest stands at its end again at once.
    void Resize(float height, float barHeight);

    UIBagItem* CurSelectBagItem() const { return curSelectBagItem.Get(); }
    bool IsUp() const { return up; }

    // Makes the local role hold a prop (null: nothing). The HUD sets it to its own SelectNewProp.
    std::function<void(const pbcomm::PropItem*)> onSelectProp;

    Handle<GameObject> shortCutRoot;
    std::vector<Handle<UIBagItem>> shortCutItems;
    Handle<UIBagItem> emptyShortCut;
    Handle<UIBag> uiBag;
    Handle<GameObject> bagPanel;
    Handle<UIMakePanel> makePanel;
    Handle<GameObject> bagPanelMask;
    Handle<Button> moveDownBtn;
    Handle<Text> caption;  // the selected prop's name and what it does
    float srcY = 0;
    float endY = 0;

protected:
    void Start() override;

private:
    void HoldProp(const pbcomm::PropItem* entry);
    // The empty hand, then every shown slot that holds something, in bar order.
    std::vector<UIBagItem*> BarSlots() const;
    void ShowBar(bool shown);
    void Slide(float y, float duration, std::function<void()> done = {});
    // The tabs and pages, which only the raised panel shows.
    void ShowRaisedParts(bool shown);

    Handle<UIBagItem> curSelectBagItem;
    bool up = false;
    TweenId slide = 0;
};

}  // namespace sw
