// The bag panel, its crafting tab and the market painted in a window: prop icons in the cells,
// the shortcut bar, the lacking-material cover and the market rows.
#include <gtest/gtest.h>

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "audio/SoundTypes.h"
#include "config/Global.h"
#include "config/ResourceConfigSource.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "net/Package.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/store/ScopedProfile.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"
#include "tests/desktop/GameWindow.h"
#include "tests/desktop/PixelStats.h"
#include "screens/MsgBoxManager.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMall.h"

namespace sw::test {

namespace {

// Plays one session in a window, from a filled bag through crafting to the market, and takes a
// screenshot at each stop. Elements are found by their path in the UI tree, and the pixels inside
// their screen rectangles show whether they were really painted. Frames run between a click and
// its screenshot, because a picture shows only what has been painted since. The steps build on
// each other, so a failed click or frame ends the test, while a missing rectangle is reported and
// comes back empty.
Rect Place(const World& world, const std::string& path) {
    auto element = UiTree::Find(world, path);
    EXPECT_TRUE(element) << path;
    return element ? element->ScreenRect : Rect{};
}

// Leaves out 2 pixels on each side so that a border doesn't add to the colours: a 64 x 64 cell at
// (100, 50) is measured as 60 x 60 from (102, 52).
PixelStats Inside(const Screenshot& shot, const Rect& r) {
    return Measure(shot, static_cast<int>(r.X) + 2, static_cast<int>(r.Y) + 2, static_cast<int>(r.W) - 4,
                   static_cast<int>(r.H) - 4, 0);
}

}  // namespace

TEST(BagScreens, BagCraftingAndMarketAreDrawn) {
    // Declared before the window, so it is destroyed after it and covers the window's whole life.
    ScopedProfile profile;
    GameWindow window;
    std::string error;
    ASSERT_TRUE(window.Open({1280, 720}, "Island", [](Engine&) {}, true, error)) << error;
    Engine& engine = window.engine;
    DesktopRunner& runner = *window.runner;
    World& world = engine.GetWorld();

    // A hub that only holds the player: its service address is a closed local port.
    BuildSettings settings;
    settings.WebServiceBase = "http://127.0.0.1:1";
    Client& hub = Client::Create(world, settings);
    gatemsg::LoginResponse login;
    login.mutable_roleinfo()->set_hunger(100);
    login.mutable_roleinfo()->set_thirst(100);
    // The login answer is handed over directly, with no server involved, and must be in place
    // before the player data is dereferenced below.
    ASSERT_TRUE(hub.SetLocalRoleData(login));
    RoleInfoData& player = *hub.PlayerData();
    // Later steps rely on these counts: 12 of prop 9 cover the recipe's need, the single prop 10
    // falls short of it, and prop 6 is picked in the market.
    for (auto [prop, count] : {std::pair{9, 12}, {10, 1}, {1, 1}, {6, 3}, {7, 8}, {12, 2}, {801, 1}})
        player.AddBagItem(prop, count);

    // The bag, risen, with two props picked onto the shortcut bar.
    UIBagPanel& bag = UIBagPanel::Show(world);
    // 70 frames at 1/60 s are about 1.17 s, time for the panel to finish rising before it is
    // clicked.
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    const std::string panel = "Island/BagCanvas/BagPanel";
    ASSERT_TRUE(UiTree::ClickPath(world, panel + "/BagPage/BagGrid/Content/Prop9").Ok);
    ASSERT_TRUE(UiTree::ClickPath(world, panel + "/BagPage/BagGrid/Content/Prop1").Ok);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    Screenshot shot = runner.CaptureFrame();
    KeepShot(shot, "bag-open");
    // An icon is a picture, not a flat rect; the frame marks slot 0.
    EXPECT_GT(Inside(shot, Place(world, panel + "/BagPage/BagGrid/Content/Prop9/Icon")).Distinct, 20u);
    EXPECT_GT(Inside(shot, Place(world, panel + "/ShortCut/Slot1/Icon")).Distinct, 20u);
    EXPECT_TRUE(UiTree::Find(world, panel + "/ShortCut/Slot0/Frame")->Visible);
    EXPECT_TRUE(bag.IsUp());

    // The crafting tab with the stone pick chosen: one material short under its cover.
    ASSERT_TRUE(UiTree::ClickPath(world, panel + "/MakeTab").Ok);
    // The formula lies on the page the tab has just opened, so a frame runs between the two
    // clicks.
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    ASSERT_TRUE(UiTree::ClickPath(world, panel + "/MakePage/Formulas/Content/Formula2").Ok);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    shot = runner.CaptureFrame();
    KeepShot(shot, "bag-crafting");
    const Rect covered = Place(world, panel + "/MakePage/Needs/Need10");
    const Rect open = Place(world, panel + "/MakePage/Needs/Need9");
    // Read at the same offset from the corner in both cells, so like is compared with like.
    const std::uint32_t coveredPixel = shot.Pixel(static_cast<int>(covered.X) + 3, static_cast<int>(covered.Y) + 3);
    const std::uint32_t openPixel = shot.Pixel(static_cast<int>(open.X) + 3, static_cast<int>(open.Y) + 3);
    EXPECT_NE(coveredPixel, openPixel);
    // A pixel is packed with red in the top byte and blue in the third: 0x803020FF has red 0x80
    // and blue 0x20 and passes.
    EXPECT_GT(coveredPixel >> 24, (coveredPixel >> 8) & 0xFF) << "the cover is reddish";

    // The market with a page of goods and a prop chosen in its bag.
    UIMall& mall = UIMall::Show(world);
    ASSERT_TRUE(runner.Frame(1.0 / 60));
    protocol::MallDataResp page;
    const std::pair<int, int> goods[] = {{9, 20}, {5, 300}, {801, 45}, {6, 12}};
    int id = 1;
    for (auto [prop, price] : goods) {
        pbcomm::MallDataItem item;
        item.set_prop(prop);
        // The running id doubles as the count, so the rows offer 1, 2, 3 and 4 pieces.
        item.set_count(id);
        item.set_price(price);
        item.set_seller("海风");
        item.set_content("岛上自产");
        auto* entry = page.add_datas();
        entry->set_id(id++);
        // An item travels as serialized bytes inside its entry, a message within a message.
        entry->set_data(item.SerializeAsString());
    }
    page.set_lastpage(3);
    const std::string bytes = page.SerializeAsString();
    // The page goes straight to the panel as a package, in place of an answer from the server.
    mall.OnMallResponse(Package(protocol::MallRequest, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(UiTree::ClickPath(world, "Island/MallCanvas/Mall/Bag/Content/Prop6").Ok);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    shot = runner.CaptureFrame();
    KeepShot(shot, "market");
    // Text has far fewer colours than an icon, hence the low bound; a blank strip of one colour
    // still fails.
    EXPECT_GT(Inside(shot, Place(world, "Island/MallCanvas/Mall/List/Content/Item[1]/Title")).Distinct, 2u);
    EXPECT_GT(Inside(shot, Place(world, "Island/MallCanvas/Mall/List/Content/Item[2]/Icon")).Distinct, 20u);
    // The 3 comes from the last page set in the response above.
    EXPECT_EQ(UiTree::Find(world, "Island/MallCanvas/Mall/Page")->Label, "1/3");

    // Clicked with prop 6 already chosen in the market's bag, so the sell form opens with
    // something to sell.
    ASSERT_TRUE(UiTree::ClickPath(world, "Island/MallCanvas/Mall/SellBtn").Ok);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(runner.Frame(1.0 / 60));
    shot = runner.CaptureFrame();
    KeepShot(shot, "market-sell");
    EXPECT_TRUE(UiTree::Find(world, "Island/MallCanvas/Mall/Sell")->Visible);
}

}  // namespace sw::test
