// The bag grid and the shortcut bar: picking, the most-recently-picked order, the bar's length,
// used-up props, the zombie form, tabs and the slide.
#include "tests/bag/BagFixture.h"

#include "config/PropCfgExt.h"
#include "hud/BagLayout.h"
#include "hud/GameMainUI.h"
#include "hud/UIBag.h"
#include "hud/UIBagItem.h"
#include "hud/UIBagPanel.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/input/Gamepad.h"
#include "platform/input/Keyboard.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"

#include <filesystem>

namespace sw::test {

class BagPanelTest : public BagFixture {};

TEST_F(BagPanelTest, OpensOnTheBagTabWithOneCellPerKindAndAnEmptyBar) {
    SetBag({{9, 4}, {10, 2}, {1, 1}});
    UIBagPanel& panel = OpenBag();
    EXPECT_TRUE(panel.IsUp());
    EXPECT_EQ(TextAt(Cell(9) + "/Count"), "4");
    EXPECT_EQ(TextAt(Cell(10) + "/Count"), "2");
    EXPECT_EQ(TextAt(Cell(1) + "/Count"), "1");
    ASSERT_EQ(panel.uiBag->Cells().size(), 3u);
    EXPECT_EQ(panel.uiBag->Cells()[0]->Type(), 9);  // the bag's order
    EXPECT_TRUE(Bar().empty());
    EXPECT_FALSE(Visible(Slot(0)));
    EXPECT_TRUE(Visible(std::string(Panel) + "/MoveDownBtn"));
    EXPECT_FALSE(Visible(std::string(Panel) + "/BagPanelMask"));
    EXPECT_FALSE(Visible(Make));
    EXPECT_EQ(panel.CurSelectBagItem(), panel.emptyShortCut.Get());
    // Risen by its height less the shortcut bar's.
    const auto* rect = panel.GetComponent<RectTransform>();
    EXPECT_NEAR(panel.endY - panel.srcY, rect->Size().y - panel.shortCutRoot->GetComponent<RectTransform>()->Size().y,
                1e-3);
    EXPECT_NEAR(rect->Layout.AnchoredPosition.y, panel.endY, 1e-3);
}

TEST_F(BagPanelTest, AnEmptyBagShowsNoCells) {
    SetBag({});
    UIBagPanel& panel = OpenBag();
    EXPECT_TRUE(panel.uiBag->Cells().empty());
}

TEST_F(BagPanelTest, NumberKeysAndShouldersWorkTheShortcutBar) {
    SetBag({{9, 4}, {10, 2}, {1, 1}});
    OpenBag();
    ASSERT_TRUE(Click(Cell(9)));
    ASSERT_TRUE(Click(Cell(10)));
    ASSERT_TRUE(Click(Cell(1)));
    ASSERT_EQ(Bar(), (std::vector<int>{1, 10, 9}));
    Keyboard& keys = Keyboard::Of(GetEngine());
    Gamepad& pad = Gamepad::Of(GetEngine());
    struct Case {
        const char* Input;
        bool Key;  // a key of the keyboard, else a pad button
        int Held;
    };
    const Case cases[] = {
        {"3", true, 9},                // key n picks slot n, 1 being the most recent
        {"2", true, 10},
        {"7", true, 10},               // no seventh slot: nothing changes
        {"rightshoulder", false, 9},   // along the bar
        {"rightshoulder", false, 0},   // past the last slot: round to the empty hand
        {"leftshoulder", false, 9},    // and back
        {"leftshoulder", false, 10},
    };
    for (const Case& c : cases) {
        if (c.Key)
            keys.Tap(c.Input);
        else
            pad.Tap(c.Input);
        Step(2);
        EXPECT_EQ(held, c.Held) << c.Input;
        EXPECT_EQ(Bar(), (std::vector<int>{1, 10, 9})) << "picking from the bar keeps its order";
    }
}

TEST_F(BagPanelTest, PickingACellHoldsThePropAndPutsItFirstOnTheBar) {
    SetBag({{9, 4}, {10, 2}, {1, 1}});
    OpenBag();
    ASSERT_TRUE(Click(Cell(9)));
    EXPECT_EQ(held, 9);
    EXPECT_EQ(Bar(), (std::vector<int>{9}));
    EXPECT_EQ(TextAt(Slot(0) + "/Count"), "4");
    EXPECT_TRUE(Visible(Slot(0) + "/Frame"));

    ASSERT_TRUE(Click(Cell(10)));
    ASSERT_TRUE(Click(Cell(1)));
    EXPECT_EQ(Bar(), (std::vector<int>{1, 10, 9}));  // most recent first
    EXPECT_EQ(held, 1);
    EXPECT_TRUE(Visible(Slot(0) + "/Frame"));
    EXPECT_FALSE(Visible(Slot(2) + "/Frame"));

    // A prop already on the bar is re-selected where it is.
    ASSERT_TRUE(Click(Cell(10)));
    EXPECT_EQ(Bar(), (std::vector<int>{1, 10, 9}));
    EXPECT_EQ(held, 10);
    EXPECT_TRUE(Visible(Slot(1) + "/Frame"));
    EXPECT_FALSE(Visible(Slot(0) + "/Frame"));

    // Picking the held prop again does nothing.
    const int calls = holdCalls;
    ASSERT_TRUE(Click(Cell(10)));
    EXPECT_EQ(holdCalls, calls);

    // A slot tap holds its prop; the empty slot holds nothing.
    ASSERT_TRUE(Click(Slot(2)));
    EXPECT_EQ(held, 9);
    ASSERT_TRUE(Click(std::string(Panel) + "/EmptyHolder/EmptyShortCut"));
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(Visible(Slot(2) + "/Frame"));
}

TEST_F(BagPanelTest, TheBarKeepsItsLengthAndDropsTheOldestPick) {
    const int slots = BagLayout::ShortCutSlots;
    std::vector<std::pair<int, int>> bag;
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i <= slots; ++i) bag.emplace_back(kinds[i], 1);
    SetBag(bag);
    OpenBag();
    for (int i = 0; i <= slots; ++i) ASSERT_TRUE(Click(Cell(kinds[i])));
    std::vector<int> expected;
    for (int i = slots; i >= 1; --i) expected.push_back(kinds[i]);
    EXPECT_EQ(Bar(), expected);  // the first pick fell off the end
}

TEST_F(BagPanelTest, AUsedUpPropEmptiesTheHandAndItsSlotStaysAtZero) {
    SetBag({{6, 1}, {9, 3}});
    UIBagPanel& panel = OpenBag();
    ASSERT_TRUE(Click(Cell(6)));
    ASSERT_TRUE(Click(Cell(9)));
    ASSERT_TRUE(Click(Slot(1)));  // hold the roast meat again
    ASSERT_EQ(held, 6);

    Player().SubBagItem(6, 1);  // eaten
    panel.RefreshBag();
    EXPECT_EQ(held, 0);
    EXPECT_EQ(panel.CurSelectBagItem(), nullptr);
    EXPECT_EQ(TextAt(Slot(1) + "/Count"), "1");  // until the bar is redrawn
    panel.RefreshShortCut();
    EXPECT_EQ(TextAt(Slot(1) + "/Count"), "0");
    EXPECT_FALSE(UIBagPanel::Find(GetWorld())->uiBag->Cells().empty());
    EXPECT_EQ(UIBagPanel::Find(GetWorld())->uiBag->Cells().size(), 1u);

    const int calls = holdCalls;
    ASSERT_TRUE(Click(Slot(1)));  // a used-up slot ignores taps
    EXPECT_EQ(holdCalls, calls);

    // Gained again: a new entry, picked into slot 0; the stale slot moves right.
    Player().AddBagItem(6, 2);
    panel.RefreshBag();
    ASSERT_TRUE(Click(Cell(6)));
    EXPECT_EQ(Bar(), (std::vector<int>{6, 9, 6}));
    EXPECT_EQ(TextAt(Slot(0) + "/Count"), "2");
    EXPECT_EQ(TextAt(Slot(2) + "/Count"), "0");
    EXPECT_EQ(held, 6);
}

TEST_F(BagPanelTest, ARefreshDropsTheEmptyHandAsItDropsAUsedUpSlot) {
    SetBag({{9, 3}});
    UIBagPanel& panel = OpenBag();
    ASSERT_TRUE(Click(Cell(9)));
    ASSERT_TRUE(Click(std::string(Panel) + "/EmptyHolder/EmptyShortCut"));
    ASSERT_EQ(panel.CurSelectBagItem(), panel.emptyShortCut.Get());
    ASSERT_TRUE(Visible(std::string(Panel) + "/EmptyHolder/EmptyShortCut/Frame"));
    held = -1;

    panel.RefreshBag();
    EXPECT_EQ(panel.CurSelectBagItem(), nullptr) << "the empty hand's count is 0 as well";
    EXPECT_FALSE(Visible(std::string(Panel) + "/EmptyHolder/EmptyShortCut/Frame"));
    EXPECT_EQ(held, 0) << "the role is told to hold nothing";

    // Picking goes on from no selection: the next pick enters the bar as usual.
    ASSERT_TRUE(Click(Slot(0)));
    EXPECT_EQ(held, 9);
    EXPECT_EQ(panel.CurSelectBagItem(), panel.shortCutItems[0].Get());
}

// The panel comes with the HUD: before anything is pressed its grid holds the bag, the bar and
// the empty hand are on screen, and the number keys pick from the bar.
TEST_F(BagPanelTest, ThePanelIsThereAndRisesAsTheRoomStarts) {
    UIBagPanel* panel = UIBagPanel::Find(GetWorld());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(MainUI(), nullptr);
    EXPECT_EQ(MainUI()->BagPanel.Get(), panel);
    EXPECT_TRUE(panel->IsUp());
    EXPECT_TRUE(Visible(std::string(Panel) + "/ShortCut"));
    EXPECT_TRUE(Visible(std::string(Panel) + "/EmptyHolder/EmptyShortCut"));
    EXPECT_EQ(panel->CurSelectBagItem(), panel->emptyShortCut.Get());
    EXPECT_EQ(panel->uiBag->Cells().size(), static_cast<std::size_t>(Player().BagDict().Size())) << "the grid was filled as it started";

    SetBag({{9, 3}});
    panel->RefreshBag();
    ASSERT_TRUE(Click(Cell(9)));
    Keyboard::Of(GetEngine()).Tap("1");
    Step(2);
    EXPECT_EQ(panel->CurSelectBagItem(), panel->shortCutItems[0].Get());
}

// Lowered from the crafting tab (which hides the bar), the lowered strip shows the bar again,
// and raising the panel opens it on the bag tab.
TEST_F(BagPanelTest, LoweringFromTheCraftingTabShowsTheBar) {
    SetBag({{9, 3}});
    UIBagPanel& panel = OpenBag();
    ASSERT_TRUE(Click(Cell(9)));
    ASSERT_TRUE(Click(std::string(Panel) + "/MakeTab"));
    ASSERT_FALSE(Visible(std::string(Panel) + "/ShortCut"));
    ASSERT_TRUE(Click(std::string(Panel) + "/MoveDownBtn"));
    Step(40);
    EXPECT_FALSE(panel.IsUp());
    EXPECT_TRUE(Visible(std::string(Panel) + "/ShortCut"));
    EXPECT_TRUE(Visible(Slot(0)));
    EXPECT_TRUE(Visible(std::string(Panel) + "/EmptyHolder/EmptyShortCut"));
    // The bar the number keys pick from is the one on screen.
    ASSERT_TRUE(Click(std::string(Panel) + "/EmptyHolder/EmptyShortCut"));
    Keyboard::Of(GetEngine()).Tap("1");
    Step(2);
    EXPECT_EQ(held, 9);

    ASSERT_TRUE(Click(std::string(Panel) + "/BagPanelMask"));
    Step(70);
    EXPECT_TRUE(Visible(std::string(Panel) + "/BagPage"));
    EXPECT_FALSE(Visible(Make));
}

// Every cell shows a picture: its prop's icon, or the fallback for a kind the tables do not
// know and for a kind whose icon is missing (that miss is logged with the icon's path).
TEST_F(BagPanelTest, CellsWithoutTheirOwnIconShowTheFallback) {
    const std::filesystem::path stone = assetCopy / "Props/Texture/stone.bmp";
    const std::filesystem::path aside = assetCopy / "Props/Texture/stone.bmp.aside";
    ASSERT_TRUE(std::filesystem::exists(stone));
    std::filesystem::rename(stone, aside);
    struct Restore {
        std::filesystem::path From, To;
        ~Restore() { std::filesystem::rename(From, To); }
    } restore{aside, stone};
    ASSERT_TRUE(std::filesystem::exists(assetCopy / (PropCfgExt::FallbackIcon + ".bmp"))) << "the fallback is drawn";

    SetBag({{9, 1}, {10, 2}, {4242, 3}});
    OpenBag();
    const auto sprite = [&](int prop) {
        const auto element = UiTree::Find(GetWorld(), Cell(prop) + "/Icon");
        return element && element->ImagePart ? element->ImagePart->Sprite : std::string("(none)");
    };
    EXPECT_EQ(sprite(9), "Props/Texture/wood");
    EXPECT_EQ(sprite(10), PropCfgExt::FallbackIcon);
    EXPECT_TRUE(logs.Contains("找不到道具贴图:Props/Texture/stone"));
    EXPECT_EQ(sprite(4242), PropCfgExt::FallbackIcon);
    EXPECT_EQ(TextAt(Cell(4242) + "/Count"), "3") << "a kind the tables do not know still shows its count";
    EXPECT_TRUE(logs.Contains("bag cell: prop 4242 has no configuration"));
}

// The server's operation results reach the open panel: a new prop gets its cell, a gathered
// prop's cell and shortcut slot count up, without the panel being opened again.
TEST_F(BagPanelTest, GatheredPropsShowInTheOpenBagAndOnTheBar) {
    SetBag({{10, 1}});
    OpenBag();
    ASSERT_TRUE(Click(Cell(10)));
    for (auto [prop, count] : {std::pair{10, 2}, std::pair{7, 3}}) {
        protocol::OpOperateRes res;
        res.set_resulttype(protocol::ORTCollect);
        res.set_prop(prop);
        res.set_count(count);
        QueueOp(LocalId, protocol::Operate, res);
    }
    Deliver(2);
    Step(2);
    EXPECT_EQ(TextAt(Cell(10) + "/Count"), "3");
    EXPECT_EQ(TextAt(Slot(0) + "/Count"), "3");
    EXPECT_TRUE(Visible(Cell(7)));
    EXPECT_EQ(TextAt(Cell(7) + "/Count"), "3");
}

TEST_F(BagPanelTest, TheZombieFormPicksNothing) {
    SetBag({{9, 3}});
    OpenBag();
    Player().Form = pbcomm::FormZombie;
    ASSERT_TRUE(Click(Cell(9)));
    EXPECT_TRUE(Bar().empty());
    EXPECT_EQ(held, -1);
}

TEST_F(BagPanelTest, GainedPropsAndBrokenPropsRedrawTheBag) {
    SetBag({{10, 1}});
    UIBagPanel& panel = OpenBag();
    ASSERT_TRUE(Click(Cell(10)));
    protocol::AddProps added;
    auto* item = added.add_list();
    item->set_type(9);
    item->set_count(5);
    SendEvent(protocol::EvtAddProps, added);
    Step(1);
    EXPECT_EQ(TextAt(Cell(9) + "/Count"), "5");

    protocol::PropBreakDown broken;
    broken.set_entityid(LocalId);
    broken.set_prop(10);
    SendEvent(protocol::EvtPropBreakDown, broken);
    Step(1);
    EXPECT_EQ(TextAt(Slot(0) + "/Count"), "0");
    EXPECT_EQ(panel.CurSelectBagItem(), nullptr);
    EXPECT_EQ(held, 0);
}

TEST_F(BagPanelTest, TabsSwapThePagesAndTheSlideLowersAndRaises) {
    SetBag({{9, 1}});
    UIBagPanel& panel = OpenBag();
    ASSERT_TRUE(Click(std::string(Panel) + "/MakeTab"));
    EXPECT_TRUE(Visible(Make));
    EXPECT_FALSE(Visible(std::string(Panel) + "/BagPage"));
    EXPECT_FALSE(Visible(std::string(Panel) + "/ShortCut"));
    ASSERT_TRUE(Click(std::string(Panel) + "/BagTab"));
    EXPECT_FALSE(Visible(Make));
    EXPECT_TRUE(Visible(std::string(Panel) + "/ShortCut"));

    ASSERT_TRUE(Click(std::string(Panel) + "/MoveDownBtn"));
    Step(40);
    const auto* rect = panel.GetComponent<RectTransform>();
    EXPECT_NEAR(rect->Layout.AnchoredPosition.y, panel.srcY, 1e-3);
    EXPECT_FALSE(panel.IsUp());
    EXPECT_TRUE(Visible(std::string(Panel) + "/BagPanelMask"));
    EXPECT_TRUE(Visible(std::string(Panel) + "/ShortCut"));  // the bar stays on screen

    ASSERT_TRUE(Click(std::string(Panel) + "/BagPanelMask"));
    Step(70);
    EXPECT_NEAR(rect->Layout.AnchoredPosition.y, panel.endY, 1e-3);
    EXPECT_TRUE(Visible(std::string(Panel) + "/MoveDownBtn"));

    // Lowered while still rising: the rise stops and the panel ends down.
    ASSERT_TRUE(Click(std::string(Panel) + "/MoveDownBtn"));
    Step(40);
    ASSERT_TRUE(Click(std::string(Panel) + "/BagPanelMask"));
    Step(10);
    ASSERT_TRUE(Click(std::string(Panel) + "/MoveDownBtn"));
    Step(70);
    EXPECT_NEAR(rect->Layout.AnchoredPosition.y, panel.srcY, 1e-3);
}

}  // namespace sw::test
