// The market against the loopback peer: tabs and pages, rows, buying, selling and dropping,
// and replies that name unknown props or odd counts.
#include "tests/bag/BagFixture.h"

#include "config/PropCfgExt.h"
#include "hud/UIBag.h"
#include "hud/UIBagPanel.h"
#include "hud/UIMall.h"
#include "hud/UIMallItem.h"
#include "hud/UIMallListPanel.h"
#include "hud/UISell.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiTree.h"
#include "player/RoleInfoData.h"

namespace sw::test {

namespace {

const std::string List = "Island/MallCanvas/Mall/List/Content";
const std::string MallBag = "Island/MallCanvas/Mall/Bag/Content";
const std::string Sell = "Island/MallCanvas/Mall/Sell";

// The first row has the bare name and later ones carry their index in brackets, so Row(0) ends in
// "/Item" and Row(2) in "/Item[2]".
std::string Row(int k) { return List + "/Item" + (k == 0 ? std::string() : "[" + std::to_string(k) + "]"); }

}  // namespace

class MallTest : public BagFixture {
protected:
    // Every row gets its own figures, so a mixed-up row shows in a test. Row i has id firstId + i,
    // count i + 1 and price 10 * (i + 1); with the defaults, row 1 is id 101, count 2, price 20.
    // The goods are serialized into the entry's data field, so they form a message inside a
    // message.
    static protocol::MallDataResp Page(int rows, int lastPage, int firstId = 100, int prop = 9) {
        protocol::MallDataResp resp;
        for (int i = 0; i < rows; ++i) {
            pbcomm::MallDataItem goods;
            goods.set_prop(prop);
            goods.set_count(i + 1);
            goods.set_price(10 * (i + 1));
            goods.set_seller("阿岛");
            goods.set_content("上好的木头");
            auto* entry = resp.add_datas();
            entry->set_id(firstId + i);
            entry->set_data(goods.SerializeAsString());
        }
        resp.set_lastpage(lastPage);
        return resp;
    }
    // Expects the page request, checks it and answers it.
    void AnswerPage(protocol::EMallType type, int page, const protocol::MallDataResp& resp) {
        // A failed ASSERT here leaves only this helper, and the calling test runs on. The first
        // failure reported is then the one to look at.
        auto frame = Expect(protocol::MallRequest);
        ASSERT_TRUE(frame);
        auto request = Parse<protocol::ReqMallData>(*frame);
        EXPECT_EQ(request.type(), type);
        EXPECT_EQ(request.page(), page);
        BagFixture::Reply(protocol::MallRequest, resp);
        Deliver();
    }
    // Sends a message to the client whether or not a request came before it, which lets tests try
    // replies that answer nothing.
    void Answer(protocol::EClientMsg cmd, const google::protobuf::MessageLite& message) {
        peer.Send(static_cast<std::int16_t>(cmd), message.SerializeAsString());
        Deliver();
    }
    std::string MallPath(std::string_view rest) { return std::string(Mall) + "/" + std::string(rest); }
    // A missing entry counts as 0, so callers need no null check but cannot tell an absent prop
    // from an empty one.
    int Count(int prop) {
        const pbcomm::PropItem* item = Player().GetBagItem(prop);
        return item ? item->count() : 0;
    }
};

TEST_F(MallTest, ATabShowsItsFirstPageAndTheRowsOfTheReply) {
    // The 4 held in the bag are unrelated to the rows below, whose figures come from the reply
    // alone.
    SetBag({{9, 4}});
    UIMall& mall = OpenMall();
    EXPECT_FALSE(ArrivesWithin(protocol::MallRequest, 3));  // nothing asked on opening
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(3, 2));
    EXPECT_EQ(TextAt(Row(0) + "/Title"), "木头 × 1 | 价格 10 | 卖家 阿岛");
    EXPECT_EQ(TextAt(Row(2) + "/Title"), "木头 × 3 | 价格 30 | 卖家 阿岛");
    EXPECT_EQ(TextAt(Row(0) + "/Content"), "上好的木头");
    EXPECT_FALSE(Visible(Row(3)));
    EXPECT_TRUE(Visible(Row(0) + "/BuyBtn"));
    EXPECT_EQ(TextAt(MallPath("Page")), "1/2");
    EXPECT_EQ(mall.listPanel->ShownRows()[1]->Price(), 20);

    // My goods: no buy buttons; a longer page grows the pool, a shorter one hides the rest.
    ASSERT_TRUE(Click(MallPath("MyGoodsTab")));
    AnswerPage(protocol::MySale, 1, Page(12, 1));
    // Twelve rows must all be present at once. The pool keeps that size after the next page shows
    // only two, so rows are reused and hidden, not destroyed.
    EXPECT_EQ(mall.listPanel->PoolSize(), 12u);
    EXPECT_EQ(mall.listPanel->ShownRows().size(), 12u);
    EXPECT_FALSE(Visible(Row(0) + "/BuyBtn"));
    ASSERT_TRUE(Click(MallPath("PlayerTab")));
    AnswerPage(protocol::Player, 1, Page(2, 1));
    EXPECT_EQ(mall.listPanel->ShownRows().size(), 2u);
    EXPECT_EQ(mall.listPanel->PoolSize(), 12u);
    EXPECT_TRUE(Visible(Row(0) + "/BuyBtn"));
}

TEST_F(MallTest, PagesStopAtTheEndsAndFollowTheLastPage) {
    UIMall& mall = OpenMall();
    ASSERT_TRUE(Click(MallPath("PlayerTab")));
    // The last page of 3 comes from the reply, and it is what allows the two steps forward below.
    AnswerPage(protocol::Player, 1, Page(2, 3));
    ASSERT_TRUE(Click(MallPath("PrePage")));  // on page 1: only the sound
    EXPECT_FALSE(ArrivesWithin(protocol::MallRequest, 3));
    ASSERT_TRUE(Click(MallPath("NextPage")));
    EXPECT_EQ(mall.CurPage(), 2);  // moves when the request goes out
    AnswerPage(protocol::Player, 2, Page(2, 3));
    ASSERT_TRUE(Click(MallPath("NextPage")));
    AnswerPage(protocol::Player, 3, Page(1, 3));
    EXPECT_EQ(TextAt(MallPath("Page")), "3/3");
    ASSERT_TRUE(Click(MallPath("NextPage")));  // on the last page: only the sound
    EXPECT_FALSE(ArrivesWithin(protocol::MallRequest, 3));
    EXPECT_EQ(mall.CurPage(), 3);

    // A reply whose last page is below the page shown pulls the counter down; 0 counts as 1.
    ASSERT_TRUE(Click(MallPath("PrePage")));
    AnswerPage(protocol::Player, 2, Page(1, 1));
    // The step back from page 3 asks for page 2, but the reply says page 1 is the last, so the
    // counter ends at 1 without a further request.
    EXPECT_EQ(mall.CurPage(), 1);
    EXPECT_EQ(mall.LastPage(), 1);
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(1, -4));
    // A last page of -4 is raised to 1, which keeps the page text at "1/1".
    EXPECT_EQ(mall.LastPage(), 1);
    EXPECT_EQ(TextAt(MallPath("Page")), "1/1");
}

TEST_F(MallTest, ABuySendsTheRowAndAppliesTheReply) {
    SetBag({{9, 1}});
    // Gold starts at 500 so that the reply's 480 is visibly a change.
    Player().UpdateGoldGem(500, 7);
    OpenMall();
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(3, 1));
    ASSERT_TRUE(Click(Row(1) + "/BuyBtn"));
    auto frame = Expect(protocol::MallBuy);
    ASSERT_TRUE(frame);
    auto request = Parse<protocol::ReqMallBuy>(*frame);
    // The row clicked is number 1, and its id is 100 + 1. The tab's type goes along with it in the
    // request.
    EXPECT_EQ(request.id(), 101);
    EXPECT_EQ(request.type(), protocol::System);

    protocol::MallBuyResp resp;
    resp.set_err(protocol::EErrorNone);
    resp.set_prop(9);
    resp.set_count(2);
    resp.set_gold(480);
    resp.set_gem(7);
    resp.set_itemid(101);
    Answer(protocol::MallBuy, resp);
    // Gold is set to the figure in the reply, while the count is added to the bag: 1 held plus 2
    // bought makes 3.
    EXPECT_EQ(Player().Gold(), 480);
    EXPECT_EQ(Count(9), 3);
    // The reply's item id of 101 picks the row to hide, so its neighbours must stay visible.
    EXPECT_FALSE(Visible(Row(1)));
    EXPECT_TRUE(Visible(Row(0)));
    EXPECT_EQ(TextAt(MallBag + "/Prop9/Count"), "3");
    Step(2);
    EXPECT_EQ(Shown("获得 木头 × 2"), 1);

    // ItemID 0 hides no row but still counts as bought.
    resp.set_itemid(0);
    resp.set_gold(460);
    Answer(protocol::MallBuy, resp);
    EXPECT_EQ(Player().Gold(), 460);
    // The second reply adds another 2 to the 3 already held.
    EXPECT_EQ(Count(9), 5);
    EXPECT_TRUE(Visible(Row(0)));
    EXPECT_TRUE(Visible(Row(2)));
}

TEST_F(MallTest, PricesNameTheirCurrencyAndTheMarketShowsTheBalances) {
    Player().UpdateGoldGem(500, 7);
    OpenMall();
    EXPECT_EQ(TextAt(MallPath("Wallet/Gold/Value")), "500");
    EXPECT_EQ(TextAt(MallPath("Wallet/Gem/Value")), "7");
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    protocol::MallDataResp page = Page(2, 1);
    pbcomm::MallDataItem gems;
    ASSERT_TRUE(gems.ParseFromString(page.datas(1).data()));
    gems.set_pricetype(pbcomm::PriceGem);
    page.mutable_datas(1)->set_data(gems.SerializeAsString());
    AnswerPage(protocol::System, 1, page);
    EXPECT_EQ(TextAt(Row(0) + "/Cost/Price"), "10 金币");
    EXPECT_EQ(TextAt(Row(1) + "/Cost/Price"), "20 钻石");
    const auto sprite = [this](const std::string& path) {
        auto e = UiTree::Find(GetWorld(), path);
        return e && e->ImagePart ? e->ImagePart->Sprite : std::string();
    };
    EXPECT_EQ(sprite(Row(0) + "/Cost/Currency"), "UI/Icons/gold");
    EXPECT_EQ(sprite(Row(1) + "/Cost/Currency"), "UI/Icons/gem");
    // The row's title keeps its own wording beside the currency badge.
    EXPECT_EQ(TextAt(Row(1) + "/Title"), "木头 × 2 | 价格 20 | 卖家 阿岛");

    // A purchase shows the new balance at once.
    protocol::MallBuyResp resp;
    resp.set_err(protocol::EErrorNone);
    resp.set_prop(9);
    resp.set_count(1);
    resp.set_gold(490);
    resp.set_gem(7);
    resp.set_itemid(100);
    Answer(protocol::MallBuy, resp);
    EXPECT_EQ(TextAt(MallPath("Wallet/Gold/Value")), "490");
}

TEST_F(MallTest, ABoughtRowLeavesTheRowsBelowWhereTheyWere) {
    Player().UpdateGoldGem(500, 7);
    OpenMall();
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(3, 1));
    Step(1);
    const auto rectOf = [this](const std::string& path) {
        auto e = UiTree::Find(GetWorld(), path);
        return e ? e->ScreenRect : Rect{};
    };
    const Rect below = rectOf(Row(2));
    protocol::MallBuyResp resp;
    resp.set_err(protocol::EErrorNone);
    resp.set_prop(9);
    resp.set_count(2);
    resp.set_gold(480);
    resp.set_itemid(101);
    Answer(protocol::MallBuy, resp);
    Step(1);
    EXPECT_FALSE(Visible(Row(1)));
    EXPECT_EQ(rectOf(Row(2)), below) << "the next row stays under the pointer";
    EXPECT_EQ(Shown("已售出"), 1);
    // The next page has no marks.
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(3, 1));
    Step(1);
    EXPECT_EQ(Shown("已售出"), 0);
    EXPECT_TRUE(Visible(Row(1)));
}

TEST_F(MallTest, ThePlayersOwnGoodsOfferNoPurchase) {
    Player().Infos.set_playername("阿岛");  // the seller of the rows of Page()
    OpenMall();
    ASSERT_TRUE(Click(MallPath("PlayerTab")));
    protocol::MallDataResp page = Page(2, 1);
    pbcomm::MallDataItem other;
    ASSERT_TRUE(other.ParseFromString(page.datas(1).data()));
    other.set_seller("海风");
    page.mutable_datas(1)->set_data(other.SerializeAsString());
    AnswerPage(protocol::Player, 1, page);
    EXPECT_FALSE(Visible(Row(0) + "/BuyBtn"));
    EXPECT_TRUE(Visible(Row(1) + "/BuyBtn"));
}

// An error code in a purchase reply and the notice the player must see for it.
struct BuyFailure {
    const char* name;
    protocol::EError err;
    const char* notice;
};

class MallBuyFailures : public MallTest, public ::testing::WithParamInterface<BuyFailure> {};

// No purchase is made first; the reply alone drives the handler. It carries a count of 2 and a
// gold figure of 1 on purpose, and with an error set neither may reach the player.
TEST_P(MallBuyFailures, ChangeNothing) {
    Player().UpdateGoldGem(500, 7);
    OpenMall();
    protocol::MallBuyResp resp;
    resp.set_err(GetParam().err);
    resp.set_prop(9);
    resp.set_count(2);
    resp.set_gold(1);
    Answer(protocol::MallBuy, resp);
    EXPECT_EQ(Shown(GetParam().notice), 1);
    EXPECT_EQ(Player().Gold(), 500);
    EXPECT_EQ(Count(9), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MallBuyFailures,
                         ::testing::Values(BuyFailure{"Unknown", protocol::ErrorUnkonw, "购买失败,请重试"},
                                           BuyFailure{"NoGold", protocol::ErrDontHaveEnoughGold, "金币不足"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MallTest, BadRepliesAreLoggedAndNeverMakeTheBagNegative) {
    SetBag({{9, 2}});
    UIMall& mall = OpenMall();
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, Page(2, 1));
    // A page whose goods name an unknown prop: that row is hidden, not left with the old goods.
    protocol::MallDataResp odd = Page(2, 1, 300);
    pbcomm::MallDataItem unknown;
    unknown.set_prop(4242);
    unknown.set_count(1);
    odd.mutable_datas(1)->set_data(unknown.SerializeAsString());
    ASSERT_TRUE(Click(MallPath("SystemTab")));
    AnswerPage(protocol::System, 1, odd);
    EXPECT_TRUE(logs.Contains("错误的道具id 4242"));
    EXPECT_TRUE(Visible(Row(0)));
    EXPECT_FALSE(Visible(Row(1)));
    ASSERT_EQ(mall.listPanel->ShownRows().size(), 1u);
    EXPECT_EQ(mall.listPanel->ShownRows()[0]->ID(), 300);

    // A purchase of a prop the tables do not know is added as the server sold it (logged, shown
    // with the fallback picture); a negative count adds nothing (gold still follows).
    protocol::MallBuyResp resp;
    resp.set_err(protocol::EErrorNone);
    resp.set_prop(4243);
    resp.set_count(3);
    resp.set_gold(90);
    Answer(protocol::MallBuy, resp);
    EXPECT_TRUE(logs.Contains("错误的道具id 4243"));
    ASSERT_NE(Player().GetBagItem(4243), nullptr);
    EXPECT_EQ(Count(4243), 3);
    EXPECT_EQ(Player().Gold(), 90);
    const auto icon = UiTree::Find(GetWorld(), MallBag + "/Prop4243/Icon");
    ASSERT_TRUE(icon && icon->ImagePart);
    EXPECT_EQ(icon->ImagePart->Sprite, PropCfgExt::FallbackIcon);
    resp.set_prop(9);
    resp.set_count(-5);
    Answer(protocol::MallBuy, resp);
    EXPECT_EQ(Count(9), 2);
    EXPECT_TRUE(logs.Contains("mall: bought count -5 of prop 9"));
    for (const auto& [type, item] : Player().BagDict()) EXPECT_GT(item.count(), 0) << type;
}

TEST_F(MallTest, SellingChecksTheFieldsSendsTheGoodsAndTakesThemOnSuccess) {
    SetBag({{9, 5}, {10, 1}});
    Player().UpdateGoldGem(100, 0);
    OpenMall();
    ASSERT_TRUE(Click(MallPath("SellBtn")));
    EXPECT_EQ(Shown("请选择要出售的道具"), 1);
    EXPECT_FALSE(Visible(Sell));

    ASSERT_TRUE(Click(MallBag + "/Prop9"));
    ASSERT_TRUE(Click(MallPath("SellBtn")));
    ASSERT_TRUE(Visible(Sell));
    EXPECT_TRUE(Visible(MallPath("SellMask")));
    ASSERT_TRUE(Input(Sell + "/Content", "干木头"));
    ASSERT_TRUE(Input(Sell + "/Count", "5"));  // the whole stack
    ASSERT_TRUE(Input(Sell + "/Price", "30"));
    ASSERT_TRUE(Click(Sell + "/Submit"));
    auto frame = Expect(protocol::PostGoods);
    ASSERT_TRUE(frame);
    auto goods = Parse<protocol::PublishGoods>(*frame);
    EXPECT_EQ(goods.prop(), 9);
    EXPECT_EQ(goods.count(), 5);
    EXPECT_EQ(goods.price(), 30);
    EXPECT_EQ(goods.content(), "干木头");
    EXPECT_FALSE(Interactable(Sell + "/Submit"));

    protocol::PublishGoodsResp ok;
    ok.set_err(protocol::EErrorNone);
    Answer(protocol::PostGoods, ok);
    EXPECT_FALSE(Visible(Sell));
    EXPECT_FALSE(Visible(MallPath("SellMask")));
    EXPECT_EQ(Count(9), 0);
    EXPECT_EQ(Player().Gold(), 100) << "a listing costs nothing on the server";
    EXPECT_FALSE(Visible(MallBag + "/Prop9"));
}

// The text typed into the two number fields and what must come of it: the notice on screen and,
// for some cases, a log line.
struct FieldCase {
    const char* name;
    const char* count;
    const char* price;
    const char* notice;
    const char* log;  // null: no error line
};

class SellFields : public MallTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(SellFields, BadFieldsSendNothing) {
    const FieldCase& c = GetParam();
    SetBag({{9, 5}});
    OpenMall();
    ASSERT_TRUE(Click(MallBag + "/Prop9"));
    ASSERT_TRUE(Click(MallPath("SellBtn")));
    ASSERT_TRUE(Input(Sell + "/Count", c.count));
    ASSERT_TRUE(Input(Sell + "/Price", c.price));
    ASSERT_TRUE(Click(Sell + "/Submit"));
    EXPECT_FALSE(ArrivesWithin(protocol::PostGoods, 5));
    EXPECT_EQ(Shown(c.notice), 1);
    if (c.log) {
        EXPECT_TRUE(logs.Contains(c.log));
    }
    // A refused form stays usable, so the player can correct the field and submit again.
    EXPECT_TRUE(Interactable(Sell + "/Submit"));
    EXPECT_EQ(Count(9), 5);
}

// 9999999999 does not fit in a 32-bit integer, whose largest value is 2147483647, so it fails like
// unreadable text. A count of 6 is a valid number but more than the 5 held, which is why it gives
// the same notice without the parse error in the log. Each price case has a valid count of 2, so
// the price is the only fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, SellFields,
    ::testing::Values(FieldCase{"ZeroCount", "0", "10", "输入数量有误", "parse count failed"},
                      FieldCase{"NegativeCount", "-3", "10", "输入数量有误", "parse count failed"},
                      FieldCase{"NoCount", "", "10", "输入数量有误", "parse count failed"},
                      FieldCase{"HugeCount", "9999999999", "10", "输入数量有误", "parse count failed"},
                      FieldCase{"MoreThanHeld", "6", "10", "输入数量有误", nullptr},
                      FieldCase{"ZeroPrice", "2", "0", "输入价格有误", "price count failed"},
                      FieldCase{"NegativePrice", "2", "-1", "输入价格有误", "price count failed"},
                      FieldCase{"HugePrice", "2", "9999999999", "输入价格有误", "price count failed"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// After a failed sale the dialog stays open with its submit button disabled. Closing and opening
// it again is what makes a new attempt possible.
TEST_F(MallTest, AFailedSaleKeepsTheDialogDisabledAndTheBag) {
    SetBag({{9, 5}});
    OpenMall();
    ASSERT_TRUE(Click(MallBag + "/Prop9"));
    ASSERT_TRUE(Click(MallPath("SellBtn")));
    ASSERT_TRUE(Input(Sell + "/Count", "2"));
    ASSERT_TRUE(Input(Sell + "/Price", "9"));
    ASSERT_TRUE(Click(Sell + "/Submit"));
    ASSERT_TRUE(Expect(protocol::PostGoods));
    protocol::PublishGoodsResp failed;
    failed.set_err(protocol::ErrorUnkonw);
    Answer(protocol::PostGoods, failed);
    EXPECT_EQ(Shown("出售失败,请重试"), 1);
    EXPECT_TRUE(Visible(Sell));
    EXPECT_FALSE(Interactable(Sell + "/Submit"));
    EXPECT_EQ(Count(9), 5);
    // Opened again: fields emptied, button enabled.
    ASSERT_TRUE(Click(Sell + "/CloseBtn"));
    ASSERT_TRUE(Click(MallBag + "/Prop9"));
    ASSERT_TRUE(Click(MallPath("SellBtn")));
    EXPECT_TRUE(Interactable(Sell + "/Submit"));
    EXPECT_EQ(TextAt(Sell + "/Count"), "");
}

TEST_F(MallTest, DroppingSendsTheOperationAndRemovesTheWholeStack) {
    SetBag({{9, 5}, {10, 2}});
    OpenMall();
    ASSERT_TRUE(Click(MallPath("DropBtn")));
    EXPECT_EQ(Shown("请选择要丢弃的道具"), 1);
    // Without a selection nothing may reach the peer, or the server would be asked to drop a prop
    // nobody chose.
    EXPECT_FALSE(ArrivesWithin(protocol::ReqOperate, 3));

    ASSERT_TRUE(Click(MallBag + "/Prop10"));
    ASSERT_TRUE(Click(MallPath("DropBtn")));
    auto frame = Expect(protocol::ReqOperate);
    ASSERT_TRUE(frame);
    // The operation is wrapped twice: the pack names its type, and its data field holds the
    // serialized message with the prop, so it has to be parsed in two steps.
    auto pack = Parse<protocol::OpPack>(*frame);
    EXPECT_EQ(pack.optype(), protocol::DropProp);
    protocol::DropPropMsg drop;
    ASSERT_TRUE(drop.ParseFromString(pack.data()));
    EXPECT_EQ(drop.prop(), 10);

    protocol::DropPropResp failed;
    failed.set_err(protocol::ErrDontHaveProp);
    failed.set_prop(10);
    Answer(protocol::DropPropResult, failed);
    EXPECT_EQ(Shown("丢弃道具发生错误"), 1);
    // The stack is still complete after the failed reply, which shows that sending the request
    // removed nothing in advance.
    EXPECT_EQ(Count(10), 2);

    protocol::DropPropResp done;
    done.set_err(protocol::EErrorNone);
    done.set_prop(10);
    Answer(protocol::DropPropResult, done);
    // The reply names only the prop and no count, so the whole stack of 2 is removed. Prop 9 must
    // not be touched.
    EXPECT_EQ(Count(10), 0);
    EXPECT_EQ(Count(9), 5);
    EXPECT_FALSE(Visible(MallBag + "/Prop10"));
    // The grid was rebuilt, so nothing is selected any more.
    ASSERT_TRUE(Click(MallPath("DropBtn")));
    // Shown counts the notices on screen, and the one from the start of the test is still up, so a
    // second refusal makes 2.
    EXPECT_EQ(Shown("请选择要丢弃的道具"), 2);
}

// Both panels are open here, because closing the market has to refresh the bag panel behind it.
TEST_F(MallTest, ClosingStopsTheRepliesAndRedrawsTheHudBag) {
    SetBag({{9, 1}});
    OpenBag();
    OpenMall();
    ASSERT_TRUE(Click(MallPath("CloseBtn")));
    Step(1);
    EXPECT_FALSE(Visible(Mall));
    protocol::MallBuyResp resp;
    resp.set_err(protocol::EErrorNone);
    resp.set_prop(9);
    resp.set_count(4);
    Answer(protocol::MallBuy, resp);
    EXPECT_EQ(Count(9), 1);  // not handled while hidden
    // This changes the player data alone. The 1 held becomes 3, and the bag panel is expected to
    // show it once the market has been opened and closed again.
    Player().AddBagItem(9, 2);
    UIMall::Show(GetWorld());
    Step(1);
    ASSERT_TRUE(Click(MallPath("CloseBtn")));
    EXPECT_EQ(TextAt(Cell(9) + "/Count"), "3");
}

}  // namespace sw::test

namespace sw::test {

// Title is called directly on the class and needs no island or panel, so this is a plain test
// without the fixture.
TEST(MallTitle, FillsEachSlotOnceLeftToRight) {
    EXPECT_EQ(UIMallItem::Title("木头", 3, 25, "阿岛"), "木头 × 3 | 价格 25 | 卖家 阿岛");
    // Braces inside the values are shown as written, not filled again.
    EXPECT_EQ(UIMallItem::Title("{2}号", 1, 9, "{0}"), "{2}号 × 1 | 价格 9 | 卖家 {0}");
    // A negative count and the largest 32-bit integer are written out unchanged, and an empty
    // seller leaves the label with its trailing space.
    EXPECT_EQ(UIMallItem::Title("x", -1, 2147483647, ""), "x × -1 | 价格 2147483647 | 卖家 ");
}

}  // namespace sw::test
