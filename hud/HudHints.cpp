#include "hud/HudHints.h"

#include "hud/GameMainUI.h"
#include "hud/UIGuide.h"
#include "hud/UIOperateHint.h"
#include "hud/UIPlayerDetail.h"
#include "hud/UIVitalsWarning.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/LayoutKit.h"

namespace sw {

void HudHints::Build(World& world, GameObject& root, GameMainUI& hud) {
    // Left of the operate button, so it moves and scales with it.
    if (Button* operate = hud.opBtn.Get()) {
        GameObject& button = operate->GetGameObject();
        Image& back = LayoutKit::Panel(world, "OperateHint", button,
                                       Anchors::At({0, 0.5f}, {260, 44}, {-12, 0}).WithPivot({1, 0.5f}),
                                       {0, 0, 0, 0.45f});
        back.RaycastTarget = false;
        Text& line = LayoutKit::Label(world, "Text", back.GetGameObject(), Anchors::Span({0, 0}, {1, 1}, 6), "", 24,
                                      UIOperateHint::ReadyColor);
        line.Alignment = ETextAlign::MiddleRight;
        UIOperateHint& hint = button.AddComponent<UIOperateHint>();
        hint.line = Handle<Text>(line);
        hint.back = back.GetGameObject().GetHandle();
        back.GetGameObject().SetActive(false);
    }

    if (UIPlayerDetail* detail = hud.playerDetail.Get()) {
        UIVitalsWarning& warning = detail->GetGameObject().AddComponent<UIVitalsWarning>();
        warning.Bars[UIVitalsWarning::Health] = detail->health;
        warning.Bars[UIVitalsWarning::Hunger] = detail->hunger;
        warning.Bars[UIVitalsWarning::Thirst] = detail->thirst;
    }

    // Top centre, below the player detail (it ends 160 below the top) and clear of the buttons'
    // column on a 1280 x 720 and a 720 x 1280 screen; the table's texts fit its width.
    Image& guideBack = LayoutKit::Panel(world, "Guide", root, Anchors::At({0.5f, 1}, {640, 52}, {0, -200}),
                                        {0, 0, 0, 0.55f});
    guideBack.RaycastTarget = false;
    Text& guideLine = LayoutKit::Label(world, "Text", guideBack.GetGameObject(), Anchors::Span({0, 0}, {1, 1}, 8), "",
                                       26, {1, 0.9f, 0.4f, 1});
    UIGuide& guide = root.AddComponent<UIGuide>();
    guide.line = Handle<Text>(guideLine);
    guide.back = guideBack.GetGameObject().GetHandle();
}

}  // namespace sw
