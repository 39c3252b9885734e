// The HUD's hints for a new player: the operate button's hint, the bars' warnings, the guide.
#include "config/Global.h"
#include "hud/GameMainUI.h"
#include "hud/UIGuide.h"
#include "hud/UIOperateHint.h"
#include "hud/UIPlayerDetail.h"
#include "hud/UIVitalsWarning.h"
#include "net/Client.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Bar.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"
#include "tests/island/IslandFixture.h"
#include "world/BaseRes.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>

namespace sw::test {
namespace {

constexpr const char* Hint = "Island/Canvas/GameMainUI/Controls/OperateBtn/OperateHint";
constexpr const char* Guide = "Island/Canvas/GameMainUI/Guide";
constexpr int Axe = 1, Pick = 2, Bottle = 8, Stone = 10;

class HudHintsTest : public IslandFixture {
protected:
    const UiElement* Shown(const std::string& path) {
        found = UiTree::Find(GetWorld(), path);
        return found && found->Visible ? &*found : nullptr;
    }
    std::string TextOf(const std::string& path) {
        const auto element = UiTree::Find(GetWorld(), path);
        return element && element->TextPart ? element->TextPart->Value : std::string();
    }
    int VitalsSounds() {
        int count = 0;
        for (const SoundRecord& record : AudioSystem::Of(GetEngine()).Sounds().Since(0))
            count += record.Name == "vitals_low" ? 1 : 0;
        return count;
    }
    void Bars(float health, float hunger, float thirst) {
        protocol::UpdateRoleRes update;
        update.set_curblood(health);
        update.set_hunger(hunger);
        update.set_thirst(thirst);
        Reply(protocol::UpdateRoleData, update);
        Deliver();
        Step(2);
    }
    Color HealthFill() { return MainUI()->playerDetail.Get()->health.Get()->FillColor; }
    std::optional<UiElement> found;
};

// What the hint says, from the shipped tables: the resource's name and its tool, ready or not;
// the bare ground only while its tool is in hand.
TEST_F(HudHintsTest, TheHintNamesTheResourceAndItsTool) {
    EnterIsland();
    struct Case {
        pbcomm::EResType Type;
        int ResId, Hand;
        const char* Line;
        bool Ready;
    };
    const Case cases[] = {
        {pbcomm::Wood, 3, 0, "树木 · 需要 石斧", false},
        {pbcomm::Wood, 3, Axe, "树木 · 需要 石斧", true},
        {pbcomm::Wood, 3, Pick, "树木 · 需要 石斧", false},
        {pbcomm::Stone, 13, 0, "岩石", true},
        {pbcomm::Water, 25, 0, "池塘 · 需要 空水壶", false},
        {pbcomm::Water, 25, Bottle, "池塘 · 需要 空水壶", true},
        {pbcomm::Loess, 0, 0, "", false},  // the bare ground, nothing to dig with
        {pbcomm::Loess, 0, Pick, "黄土 · 需要 石镐", true},
        {pbcomm::ResNone, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        const auto hint = UIOperateHint::Describe(Global::Instance(), c.Type, c.ResId, c.Hand);
        EXPECT_EQ(hint.Line, c.Line) << pbcomm::EResType_Name(c.Type) << " " << c.Hand;
        EXPECT_EQ(hint.Ready, c.Ready) << pbcomm::EResType_Name(c.Type) << " " << c.Hand;
    }
}

// In the room: standing at a tree the hint shows beside the operate button, grey without the
// axe and white with it; away from every resource it is hidden.
TEST_F(HudHintsTest, TheHintFollowsWhereTheRoleStandsAndWhatItHolds) {
    EnterIsland();
    Step(30);
    EXPECT_EQ(Shown(Hint), nullptr);
    Role& role = *Scene().LocalRole();
    BaseRes* tree = Scene().NatureMng().GetRes(3);
    ASSERT_NE(tree, nullptr);
    role.SetCurCollectEnv(*tree);
    Step(30);
    ASSERT_NE(Shown(Hint), nullptr);
    EXPECT_EQ(TextOf(std::string(Hint) + "/Text"), "树木 · 需要 石斧");
    EXPECT_EQ(UiTree::Find(GetWorld(), std::string(Hint) + "/Text")->TextPart->Color, UIOperateHint::MissingColor);
    pbcomm::PropItem axe;
    axe.set_type(Axe);
    axe.set_count(1);
    MainUI()->SelectNewProp(&axe);
    Step(30);
    EXPECT_EQ(UiTree::Find(GetWorld(), std::string(Hint) + "/Text")->TextPart->Color, UIOperateHint::ReadyColor);
    role.SetCurCollectEnv(BaseRes::DefaultLoess());
    Step(30);
    EXPECT_EQ(Shown(Hint), nullptr);
}

TEST_F(HudHintsTest, ABarBelowAQuarterWarnsOnceAndPulses) {
    struct Case {
        float Share;
        bool WasLow;
        bool Low, Warn;
    };
    const Case cases[] = {
        {0.5f, false, false, false}, {0.24f, false, true, true}, {0.1f, true, true, false},
        {0.25f, true, false, false}, {0.0f, false, true, true},  {std::numeric_limits<float>::quiet_NaN(), false, false, false},
    };
    for (const Case& c : cases) {
        bool wasLow = c.WasLow;
        const auto state = UIVitalsWarning::Watch(c.Share, wasLow);
        EXPECT_EQ(state.Low, c.Low) << c.Share;
        EXPECT_EQ(state.Warn, c.Warn) << c.Share;
        EXPECT_EQ(wasLow, c.Low) << c.Share;
    }
    const Color base{0.8f, 0.4f, 0.2f, 1};
    EXPECT_NE(UIVitalsWarning::Pulse(base, 0.0), UIVitalsWarning::Pulse(base, UIVitalsWarning::PulsePeriod / 4));
    EXPECT_EQ(UIVitalsWarning::Pulse(base, 0.3).A, 1.0f);

    // In the room: thirst falling below a quarter sounds once, not again while it stays low;
    // health turns another colour while a need is empty.
    EnterIsland();
    Step(5);
    const Color normal = HealthFill();
    Bars(100, 100, 20);
    EXPECT_EQ(VitalsSounds(), 1);
    Bars(100, 100, 10);
    EXPECT_EQ(VitalsSounds(), 1);
    EXPECT_EQ(HealthFill(), normal);
    Bars(90, 100, 0);
    EXPECT_EQ(HealthFill(), UIVitalsWarning::FallingColor);
    Bars(90, 100, 60);  // drank: above a quarter again, the next fall warns again
    EXPECT_EQ(HealthFill(), normal);
    Bars(20, 100, 60);
    EXPECT_EQ(VitalsSounds(), 2);
    EXPECT_NE(HealthFill(), normal) << "a low bar pulses";
}

TEST_F(HudHintsTest, TheGuideLeadsStepByStepFromTheTable) {
    const Global& tables = Global::Instance();
    // Progress skips what the bag already holds and never goes back.
    UIGuide::Steps steps;
    for (int prop : {10, 1, 9}) steps.Add()->set_untilprop(prop);
    const auto holds = [](std::set<int> bag) { return [bag](int prop) { return bag.contains(prop); }; };
    EXPECT_EQ(UIGuide::Progress(steps, 0, holds({})), 0u);
    EXPECT_EQ(UIGuide::Progress(steps, 0, holds({10})), 1u);
    EXPECT_EQ(UIGuide::Progress(steps, 0, holds({10, 1, 9})), 3u);
    EXPECT_EQ(UIGuide::Progress(steps, 1, holds({9})), 1u);
    EXPECT_EQ(UIGuide::Progress(steps, 2, holds({})), 2u);

    EnterIsland();
    const auto& guide = tables.GBConfig.guide();
    ASSERT_GE(guide.size(), 2) << "the shipped global table has a guide";
    ASSERT_EQ(guide[0].untilprop(), Stone);
    Step(10);
    ASSERT_NE(Shown(Guide), nullptr) << "a new player is guided";
    EXPECT_EQ(TextOf(std::string(Guide) + "/Text"), guide[0].text());
    Step(static_cast<int>(60 * (UIGuide::ShowSeconds + 1)));
    EXPECT_EQ(Shown(Guide), nullptr) << "a notice goes after a while";

    protocol::AddProps added;
    auto* stone = added.add_list();
    stone->set_type(Stone);
    stone->set_count(1);
    SendEvent(protocol::EvtAddProps, added);
    Step(70);
    ASSERT_NE(Shown(Guide), nullptr);
    EXPECT_EQ(TextOf(std::string(Guide) + "/Text"), guide[1].text());
}

}  // namespace
}  // namespace sw::test
