// The crafting tab: formulas and their needs, the checks before a request, and the replies.
#include "tests/bag/BagFixture.h"

#include "config/PropCfgExt.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMakePanel.h"
#include "hud/UIPropMakeResItem.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"

namespace sw::test {

namespace {

// Stone pick: wood × 2, stone × 2, hunger 6, thirst 5.
constexpr int Pick = 2;
const std::string Formulas = "Island/BagCanvas/BagPanel/MakePage/Formulas/Content";
const std::string Needs = "Island/BagCanvas/BagPanel/MakePage/Needs";
const std::string MakeBtn = "Island/BagCanvas/BagPanel/MakePage/MakeBtn";

}  // namespace

class MakePanelTest : public BagFixture {
protected:
    // Hunger and thirst are set before the panel opens. The defaults of 100 lie well above the 6
    // and 5 that the pick costs, so a test that passes nothing is not refused for them. The click
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    UIMakePanel& OpenCrafting(float hunger = 100, float thirst = 100) {
        Player().SetHunger(hunger);
        Player().SetThirst(thirst);
        UIBagPanel& panel = OpenBag();
        EXPECT_TRUE(Click(std::string(Panel) + "/MakeTab"));
        Step(2);
        return *panel.makePanel;
    }
    void ChoosePick() { ASSERT_TRUE(Click(Formulas + "/Formula" + std::to_string(Pick))); }

    // The default hunger of 50 and thirst of 40 differ from every starting value used with this
    // reply, so a test can tell whether the reply's figures were applied.
    protocol::PropMakeResp Reply(protocol::EError err, float hunger = 50, float thirst = 40) {
        protocol::PropMakeResp resp;
        resp.set_err(err);
        resp.set_targetprop(Pick);
        resp.set_hunger(hunger);
        resp.set_thirst(thirst);
        return resp;
    }
    void Answer(const protocol::PropMakeResp& resp) {
        // The qualifier is needed because the Reply declared above hides the inherited one that
        // sends the message.
        BagFixture::Reply(protocol::MakeProp, resp);
        Deliver();
    }
};

TEST_F(MakePanelTest, TheChosenFormulaNamesItsTargetAndEachMaterialWithHaveAndNeed) {
    SetBag({{9, 1}, {10, 5}});
    OpenCrafting();
    ChoosePick();
    // The stone pick needs 2 wood (1 held) and 2 stone (5 held).
    EXPECT_EQ(TextAt("Island/BagCanvas/BagPanel/MakePage/Formula"), "石镐 · 木头 1/2 · 石头 5/2");
    EXPECT_EQ(TextAt("Island/BagCanvas/BagPanel/MakePage/PropAuther"), "岛上的工匠台");
}

TEST_F(MakePanelTest, TheSelectedBagCellIsNamedWithWhatItDoes) {
    SetBag({{1, 1}, {6, 2}, {9, 3}});
    OpenBag();
    const std::string caption = std::string(Panel) + "/Caption";
    ASSERT_TRUE(Click(Cell(1)));
    EXPECT_EQ(TextAt(caption).rfind("石斧 · 工具: 采集木头", 0), 0u) << TextAt(caption);
    ASSERT_TRUE(Click(Cell(6)));
    EXPECT_NE(TextAt(caption).find("可食用"), std::string::npos) << TextAt(caption);
    EXPECT_NE(TextAt(caption).find("饥饿 +"), std::string::npos) << TextAt(caption);
    ASSERT_TRUE(Click(Cell(9)));
    EXPECT_EQ(TextAt(caption), "木头");
}

TEST_F(MakePanelTest, ListsEveryFormulaAndMarksTheMaterialsThePlayerLacks) {
    // The pick needs two of each material: 5 of prop 9 cover it and leave no mask, while 1 of prop
    // 10 falls short and is masked.
    SetBag({{9, 5}, {10, 1}});
    UIMakePanel& make = OpenCrafting();
    EXPECT_EQ(make.FormulaCells().size(), 10u);
    ChoosePick();
    EXPECT_TRUE(Visible(Formulas + "/Formula2/Frame"));
    ASSERT_EQ(make.NeedCells().size(), 2u);
    EXPECT_EQ(TextAt(Needs + "/Need9/Count"), "2");  // the count needed, not the count held
    EXPECT_FALSE(Visible(Needs + "/Need9/Mask"));
    EXPECT_TRUE(Visible(Needs + "/Need10/Mask"));
    // Another formula (stone knife: stone × 2) replaces the list and moves the frame.
    ASSERT_TRUE(Click(Formulas + "/Formula3"));
    EXPECT_FALSE(Visible(Formulas + "/Formula2/Frame"));
    ASSERT_EQ(make.NeedCells().size(), 1u);
    EXPECT_TRUE(Visible(Needs + "/Need10/Mask"));
    EXPECT_FALSE(Visible(Needs + "/Need9"));
}

// One state of the player before the make button is pressed, with the notice expected from it.
// With choose false, no formula is picked, so the materials in the bag cannot matter.
struct RefusalCase {
    const char* name;
    std::vector<std::pair<int, int>> bag;
    float hunger;
    float thirst;
    bool choose;
    const char* notice;  // null: the request goes out
};

class MakeRefusals : public MakePanelTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MakeRefusals, ChecksBeforeSending) {
    const RefusalCase& c = GetParam();
    SetBag(c.bag);
    OpenCrafting(c.hunger, c.thirst);
    if (c.choose) ChoosePick();
    ASSERT_TRUE(Click(MakeBtn));
    if (c.notice == nullptr) {
        auto frame = Expect(protocol::MakeProp);
        ASSERT_TRUE(frame);
        EXPECT_EQ(Parse<protocol::PropMake>(*frame).targetprop(), Pick);
        EXPECT_FALSE(Visible(MakeBtn));  // no second request until the reply
        return;
    }
    // A refusal must stay on the client: no request arrives at the peer, and the button remains so
    // the player can try again.
    EXPECT_FALSE(ArrivesWithin(protocol::MakeProp, 5));
    EXPECT_EQ(Shown(c.notice), 1) << "one notice, even with several materials short";
    EXPECT_TRUE(Visible(MakeBtn));
}

// The limits are inclusive. Hunger 5.9 is refused against 6 and thirst 4.9 against 5, while
// exactly 6 and 5 with two of each material goes through. OneMaterialMissing has no entry at all
// for prop 10, unlike TwoMaterialsShort, where both entries exist but are too small.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRefusals,
    ::testing::Values(RefusalCase{"NoFormula", {{9, 5}, {10, 5}}, 100, 100, false, "请选择需要合成的道具"},
                      RefusalCase{"TwoMaterialsShort", {{9, 1}, {10, 1}}, 100, 100, true, "所需材料不足"},
                      RefusalCase{"OneMaterialMissing", {{9, 2}}, 100, 100, true, "所需材料不足"},
                      RefusalCase{"HungerBelow", {{9, 2}, {10, 2}}, 5.9f, 100, true, "体力不足,无法制作"},
                      RefusalCase{"ThirstBelow", {{9, 2}, {10, 2}}, 100, 4.9f, true, "体力不足,无法制作"},
                      RefusalCase{"ExactlyEnough", {{9, 2}, {10, 2}}, 6, 5, true, nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MakePanelTest, ASuccessSpendsTheMaterialsAndAddsTheProp) {
    SetBag({{9, 3}, {10, 2}});
    OpenCrafting();
    ChoosePick();
    ASSERT_TRUE(Click(MakeBtn));
    // The request is taken off the peer before the answer is sent, which keeps the exchange in its
    // real order.
    ASSERT_TRUE(Expect(protocol::MakeProp));
    Answer(Reply(protocol::EErrorNone));
    EXPECT_TRUE(Visible(MakeBtn));
    ASSERT_NE(Player().GetBagItem(9), nullptr);
    // 3 held less 2 needed leaves 1. The 2 of prop 10 are used up exactly, and the entry then
    // disappears instead of staying with a count of 0.
    EXPECT_EQ(Player().GetBagItem(9)->count(), 1);
    EXPECT_EQ(Player().GetBagItem(10), nullptr);
    ASSERT_NE(Player().GetBagItem(Pick), nullptr);
    EXPECT_EQ(Player().GetBagItem(Pick)->count(), 1);
    // Hunger and thirst are taken from the reply. Subtracting the formula's costs locally would
    // give 94 and 95 instead of 50 and 40.
    EXPECT_FLOAT_EQ(Player().Hunger(), 50);
    EXPECT_FLOAT_EQ(Player().Thirst(), 40);
    EXPECT_TRUE(Visible(std::string(Make) + "/TargetIcon"));
    EXPECT_EQ(TextAt(std::string(Make) + "/PropName"), "石镐");
    EXPECT_EQ(TextAt(Cell(Pick) + "/Count"), "1");  // the grid was rebuilt
    Step(2);
    EXPECT_EQ(Shown("获得 石镐 × 1"), 1);
}

// spends tells whether the error still costs the player the materials, hunger and thirst, even
// though no prop is gained.
struct ReplyCase {
    const char* name;
    protocol::EError err;
    bool spends;
};

class MakeFailures : public MakePanelTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(MakeFailures, AFailedMakeAddsNothing) {
    SetBag({{9, 3}, {10, 2}});
    OpenCrafting(80, 70);
    ChoosePick();
    ASSERT_TRUE(Click(MakeBtn));
    ASSERT_TRUE(Expect(protocol::MakeProp));
    Answer(Reply(GetParam().err));
    EXPECT_TRUE(Visible(MakeBtn));
    EXPECT_EQ(Shown("合成失败"), 1);
    EXPECT_EQ(Player().GetBagItem(Pick), nullptr);
    ASSERT_NE(Player().GetBagItem(9), nullptr);
    // When the failure spends, 3 less 2 leaves 1 and hunger becomes the reply's 50. Otherwise both
    // keep their starting values of 3 and 80.
    EXPECT_EQ(Player().GetBagItem(9)->count(), GetParam().spends ? 1 : 3);
    EXPECT_FLOAT_EQ(Player().Hunger(), GetParam().spends ? 50 : 80);
    EXPECT_FALSE(Visible(std::string(Make) + "/TargetIcon"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeFailures,
                         ::testing::Values(ReplyCase{"Unknown", protocol::ErrorUnkonw, false},
                                           ReplyCase{"MakeFailed", protocol::ErrMakePropFailed, true},
                                           ReplyCase{"NoProp", protocol::ErrDontHaveProp, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The server credited the prop, so the bag holds it even when the tables do not know it: it is
// logged, and its cell, the made-prop icon and the notice show it with the fallback picture.
TEST_F(MakePanelTest, AReplyForAPropWithoutFormulaOrConfigurationIsLoggedAndStillAddsTheProp) {
    SetBag({{9, 3}});
    OpenCrafting();
    protocol::PropMakeResp resp = Reply(protocol::EErrorNone);
    resp.set_targetprop(4242);
    Answer(resp);
    EXPECT_TRUE(logs.Contains("make reply: no formula for prop 4242"));
    EXPECT_TRUE(logs.Contains("make reply: prop 4242 has no configuration"));
    ASSERT_NE(Player().GetBagItem(4242), nullptr) << "the bag mirrors the server's";
    EXPECT_EQ(Player().GetBagItem(4242)->count(), 1);
    EXPECT_EQ(Player().GetBagItem(9)->count(), 3) << "no formula: nothing to spend";
    const auto icon = UiTree::Find(GetWorld(), std::string(Make) + "/TargetIcon");
    ASSERT_TRUE(icon && icon->ImagePart);
    EXPECT_EQ(icon->ImagePart->Sprite, PropCfgExt::FallbackIcon);
    ASSERT_TRUE(Click(Panel + "/BagTab"));
    Step(1);
    const auto cell = UiTree::Find(GetWorld(), Cell(4242) + "/Icon");
    ASSERT_TRUE(cell && cell->ImagePart);
    EXPECT_EQ(cell->ImagePart->Sprite, PropCfgExt::FallbackIcon);
    EXPECT_EQ(TextAt(Cell(4242) + "/Count"), "1");
}

}  // namespace sw::test
