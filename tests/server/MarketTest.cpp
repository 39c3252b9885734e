// The market through the real server (two test clients in a room of the built tables trade,
// and the seller's mail arrives at its next login), and a server process killed with SIGKILL
// in the middle of 200 purchases by a test client, after which the database is whole and no
// gold or prop was created or lost.
#include "tests/server/ServerFixture.h"

#include "server/ServerTables.h"
#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include "PbCfg.pb.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace sw::test {
namespace {

// Checks the market at two levels. The fixture tests trade through client messages and compare
// prices, page sizes and starting gold with tables loaded from the same assets as the server, so a
// change in the tables does not break them. The crash test prepares a database directly, runs the
// server in a forked process, kills it while purchases are under way, and then adds up gold and
// props from the file. Its sums hold only if each purchase is stored completely or not at all.
constexpr int RoomId = 5;
// Prop ids, which are not the same as the ids of the market's goods: the berries bought below are
// goods 6 but prop 7.
constexpr int Knife = 3, Wood = 9;

std::filesystem::path Assets() {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    return assets ? assets : SHOREWILD_DEFAULT_ASSETS;
}

class MarketTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.AssetsDir = Assets();
        // One gem is too few for goods 7, which the first test uses for a refused purchase.
        settings.InitialGems = 1;
        settings.RoomClock = [] { return 0.0; };  // the rooms stand still: no creature comes by
        StartServer();
    }
    // Waits for the game data after entering, so that a test begins with a player whose entry the
    // server has fully answered.
    std::unique_ptr<TestPeer> InRoom(const std::string& name, std::string* cookie) {
        auto peer = Player(name, cookie);
        EXPECT_EQ(Enter(*peer, RoomId, roommsg::Normal).errorcode(), roommsg::NonErr);
        peer->SendEmpty(protocol::ReqGameData);
        EXPECT_TRUE(peer->ReceiveCmd(protocol::ReqGameData));
        return peer;
    }
    // A reply carries the same command number as its request, so this waits for the next message
    // with that number. It suits one open request per command; the crash test sends many at once
    // and reads the replies itself.
    template <typename Reply, typename Request>
    static Reply Ask(TestPeer& peer, protocol::EClientMsg cmd, const Request& request) {
        peer.Send(cmd, request);
        const auto reply = peer.ReceiveCmd(cmd);
        EXPECT_TRUE(reply) << protocol::EClientMsg_Name(cmd);
        return reply ? reply->As<Reply>() : Reply{};
    }
    static protocol::MallDataResp Page(TestPeer& peer, protocol::EMallType type, int page = 1) {
        protocol::ReqMallData request;
        request.set_type(type);
        request.set_page(page);
        return Ask<protocol::MallDataResp>(peer, protocol::MallRequest, request);
    }
    // The type decides what the id means: goods of the table for System, a player's listing for
    // Player.
    static protocol::MallBuyResp Buy(TestPeer& peer, int id, protocol::EMallType type) {
        protocol::ReqMallBuy request;
        request.set_id(id);
        request.set_type(type);
        return Ask<protocol::MallBuyResp>(peer, protocol::MallBuy, request);
    }
    static protocol::EError Publish(TestPeer& peer, int prop, int count, int price, const std::string& content) {
        protocol::PublishGoods request;
        request.set_prop(prop);
        request.set_count(count);
        request.set_price(price);
        request.set_content(content);
        return Ask<protocol::PublishGoodsResp>(peer, protocol::PostGoods, request).err();
    }
};

TEST_F(MarketTest, TwoPlayersTradeAndTheSellersMailArrivesAtItsNextLogin) {
    std::string sellerCookie, buyerCookie;
    auto seller = InRoom("卖家", &sellerCookie);
    auto buyer = InRoom("买家", &buyerCookie);
    const ServerTables tables = ServerTables::Load(Assets());
    const WorldTables world = WorldTables::Load(Assets());
    const int gold = tables.Global.initgold();

    // The system goods, one page of the table's page size.
    const auto system = Page(*seller, protocol::System);
    EXPECT_EQ(system.lastpage(), 1);
    ASSERT_EQ(system.datas_size(), world.Mall().list_size());
    pbcomm::MallDataItem first;
    // The item is a serialized message inside the reply's bytes and has to be parsed a second
    // time.
    first.ParseFromString(system.datas(0).data());
    EXPECT_EQ(system.datas(0).id(), world.Mall().list(0).id());
    EXPECT_EQ(first.prop(), world.Mall().list(0).data().prop());

    // The seller buys a knife from the system for gold; gems are short for a spear.
    const auto& knife = world.MallItem(3)->data();
    // This 3 is the id of the goods; that it equals the knife's prop id is a coincidence of the
    // tables.
    auto bought = Buy(*seller, 3, protocol::System);
    EXPECT_EQ(bought.err(), protocol::EErrorNone);
    EXPECT_EQ(bought.prop(), Knife);
    EXPECT_EQ(bought.count(), 1);
    EXPECT_EQ(bought.gold(), gold - knife.price());
    EXPECT_EQ(bought.itemid(), 3);
    // A shortage of gems is reported with the same error as a shortage of gold.
    EXPECT_EQ(Buy(*seller, 7, protocol::System).err(), protocol::ErrDontHaveEnoughGold);
    EXPECT_EQ(Buy(*seller, 99, protocol::System).err(), protocol::ErrorUnkonw);

    // Bad listings change nothing.
    const struct {
        const char* Name;
        int Prop, Count, Price;
        protocol::EError Err;
    } bad[] = {
        {"count 0", Knife, 0, 10, protocol::ErrorUnkonw},
        {"negative price", Knife, 1, -5, protocol::ErrorUnkonw},
        {"more than held", Knife, 2, 10, protocol::ErrDontHaveProp},
        {"unconfigured prop", 999, 1, 10, protocol::ErrorUnkonw},
        {"not held", Wood, 1, 10, protocol::ErrDontHaveProp},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(Publish(*seller, c.Prop, c.Count, c.Price, ""), c.Err) << c.Name;
    }
    EXPECT_EQ(Publish(*seller, Knife, 1, 1, std::string(200, 'x')), protocol::ErrorUnkonw);
    // Seen from the other player, none of the refused listings has reached the market.
    EXPECT_EQ(Page(*buyer, protocol::Player).datas_size(), 0);

    ASSERT_EQ(Publish(*seller, Knife, 1, 40, "好刀"), protocol::EErrorNone);
    const auto mine = Page(*seller, protocol::MySale);
    ASSERT_EQ(mine.datas_size(), 1);
    const int listing = mine.datas(0).id();
    pbcomm::MallDataItem item;
    item.ParseFromString(mine.datas(0).data());
    EXPECT_EQ(item.prop(), Knife);
    EXPECT_EQ(item.count(), 1);
    EXPECT_EQ(item.price(), 40);
    EXPECT_EQ(item.seller(), "卖家");
    EXPECT_EQ(item.content(), "好刀");
    EXPECT_EQ(Publish(*seller, Knife, 1, 40, ""), protocol::ErrDontHaveProp);  // it left the bag

    // Not to oneself; the buyer pays and gets it; it cannot be sold twice.
    EXPECT_EQ(Buy(*seller, listing, protocol::Player).err(), protocol::ErrorUnkonw);
    const auto market = Page(*buyer, protocol::Player);
    ASSERT_EQ(market.datas_size(), 1);
    EXPECT_EQ(market.datas(0).id(), listing);
    const auto sale = Buy(*buyer, listing, protocol::Player);
    EXPECT_EQ(sale.err(), protocol::EErrorNone);
    EXPECT_EQ(sale.prop(), Knife);
    EXPECT_EQ(sale.count(), 1);
    EXPECT_EQ(sale.gold(), gold - 40);
    EXPECT_EQ(sale.itemid(), listing);
    const auto again = Buy(*buyer, listing, protocol::Player);
    // The refused second purchase still reports the buyer's gold, and it has gone down by 40 once,
    // not twice.
    EXPECT_EQ(again.err(), protocol::ErrorUnkonw);
    EXPECT_EQ(again.gold(), gold - 40);
    EXPECT_EQ(Page(*seller, protocol::MySale).datas_size(), 0);
    EXPECT_EQ(Page(*buyer, protocol::Player).datas_size(), 0);
    // The buyer now holds it: it can sell it on.
    EXPECT_EQ(Publish(*buyer, Knife, 1, 50, ""), protocol::EErrorNone);

    // The seller's next login: its gold and the sale's mail.
    seller.reset();
    auto again2 = Connect();
    const auto login = Login(*again2, sellerCookie);
    ASSERT_TRUE(login.state());
    // The starting gold less the knife's system price, plus the 40 from the sale.
    EXPECT_EQ(login.roleinfo().gold(), gold - knife.price() + 40);
    ASSERT_EQ(login.mails_size(), 1);
    gatemsg::GoldTransactionMsg mail;
    ASSERT_TRUE(mail.ParseFromString(login.mails(0).content()));
    EXPECT_EQ(mail.prop(), Knife);
    EXPECT_EQ(mail.earn(), 40);
    // A further login finds no mail, so the first delivery used it up.
    EXPECT_EQ(Login(*Connect(), sellerCookie).mails_size(), 0);  // delivered once
}

TEST_F(MarketTest, PagesFollowTheTablesPageSizeAndAPageBeyondTheLastGivesTheLast) {
    std::string cookie;
    auto seller = InRoom("多卖", &cookie);
    const ServerTables tables = ServerTables::Load(Assets());
    const int size = tables.Global.mallitemcountinpage();
    // Enough berries from the system for size + 2 listings of one each.
    for (int i = 0; i * 5 < size + 2; ++i) {
        ASSERT_EQ(Buy(*seller, 6, protocol::System).err(), protocol::EErrorNone);
    }
    for (int i = 0; i < size + 2; ++i) {
        ASSERT_EQ(Publish(*seller, 7, 1, 1 + i, ""), protocol::EErrorNone);
    }
    const auto one = Page(*seller, protocol::MySale, 1);
    // Two listings more than a page holds give a full first page and a second page with two.
    EXPECT_EQ(one.lastpage(), 2);
    EXPECT_EQ(one.datas_size(), size);
    const auto two = Page(*seller, protocol::MySale, 2);
    EXPECT_EQ(two.datas_size(), 2);
    // Page numbers outside the range are brought back to the nearest end: 9 gives the last page
    // and -3 the first.
    EXPECT_EQ(Page(*seller, protocol::MySale, 9).datas(0).id(), two.datas(0).id());
    EXPECT_EQ(Page(*seller, protocol::MySale, -3).datas(0).id(), one.datas(0).id());
}

// Sums over the whole database: gold of both players, and props of the traded kind in bags and
// on sale, plus what was sold and mailed.
struct Totals {
    std::int64_t Gold = 0;
    // Everything of the traded kind: pieces still on sale plus those in both bags. A piece that is
    // sold moves from one part of the sum to another.
    std::int64_t Props = 0;
    std::int64_t Sold = 0;
    std::int64_t Mails = 0;
    // The buyer's share of Props, kept apart to be compared with Sold.
    std::int64_t BuyerProps = 0;
};

// Returns -1 when the query gives no row, a value none of the sums below can have. SUM over no
// rows does give a row, holding NULL, which SQLite reads out as 0.
std::int64_t Scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
    std::int64_t value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

TEST(MarketCrashTest, AKillDuringPurchasesLosesNoGoldAndNoProp) {
    char pattern[] = "/tmp/sw-market-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::filesystem::path dir = pattern;
    const std::filesystem::path file = dir / "accounts.db";
    constexpr int Goods = 200, Price = 3, SellerGold = 10, BuyerGold = 5000;
    std::int64_t sellerId = 0, buyerId = 0;
    std::string buyerCookie;
    {
        // A seller (offline) with 200 listings of one wood each, and a rich buyer.
        auto store = AccountStore::Open(file);
        ASSERT_TRUE(store);
        PlayerRecord seller;
        seller.Name = "seller";
        seller.Gold = SellerGold;
        seller.BagData = PlayerBag().Write();
        PlayerRecord buyer;
        buyer.Name = "buyer";
        buyer.Gold = BuyerGold;
        buyer.CurBlood = buyer.Hunger = buyer.Thirst = 100;
        buyer.BagData = PlayerBag().Write();
        auto registeredSeller = store->Register(seller, {});
        auto registeredBuyer = store->Register(buyer, {});
        ASSERT_TRUE(registeredSeller.Ok && registeredBuyer.Ok);
        sellerId = registeredSeller.Ok->Player.Id;
        buyerId = registeredBuyer.Ok->Player.Id;
        buyerCookie = registeredBuyer.Ok->Cookie;
        PlayerRecord listing = registeredSeller.Ok->Player;
        for (int i = 0; i < Goods; ++i) {
            ASSERT_TRUE(store->PublishGoods(listing, Wood, 1, Price, ""));
            ++listing.Version;  // each write of the seller's row raises its version
        }
    }
    int port[2];
    ASSERT_EQ(pipe(port), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server, in a process of its own, until it is killed.
        close(port[0]);
        ServerSettings settings = ServerSettings::Integrated(dir, Assets());
        settings.DatabasePath = file;
        settings.BugLogPath = dir / "bugs.log";
        settings.Rooms = {{RoomId, pbcomm::GTMelee, 0}};
        settings.RoomClock = [] { return 0.0; };
        LocalServer server(settings);
        if (!server.Start()) {
            _exit(2);
        }
        const std::uint16_t bound = server.TcpPort();
        if (write(port[1], &bound, sizeof bound) != sizeof bound) {
            _exit(3);
        }
        for (;;) {
            pause();
        }
    }
    close(port[1]);
    std::uint16_t tcp = 0;
    ASSERT_EQ(read(port[0], &tcp, sizeof tcp), static_cast<ssize_t>(sizeof tcp));
    close(port[0]);

    int replies = 0;
    {
        TestPeer buyer(tcp);
        gatemsg::RequestCheckVersion check;
        check.set_version("1.0");
        buyer.Send(protocol::CheckVersion, check);
        ASSERT_TRUE(buyer.ReceiveCmd(protocol::CheckVersion));
        gatemsg::RequestLogin login;
        login.set_cookie(buyerCookie);
        buyer.Send(protocol::ReqLogin, login);
        ASSERT_TRUE(buyer.ReceiveCmd(protocol::ReqLogin));
        roommsg::IntoRoomRequest into;
        into.set_roomid(RoomId);
        into.set_intotype(roommsg::Normal);
        buyer.Send(protocol::IntoRoom, into);
        ASSERT_TRUE(buyer.ReceiveCmd(protocol::IntoRoom));
        buyer.SendEmpty(protocol::ReqGameData);
        ASSERT_TRUE(buyer.ReceiveCmd(protocol::ReqGameData));
        // Every listing asked for at once; the server kills in the middle of them.
        protocol::ReqMallData page;
        page.set_type(protocol::Player);
        page.set_page(1);
        buyer.Send(protocol::MallRequest, page);
        const auto first = buyer.ReceiveCmd(protocol::MallRequest);
        ASSERT_TRUE(first && first->As<protocol::MallDataResp>().datas_size() > 0);
        const int firstId = first->As<protocol::MallDataResp>().datas(0).id();
        for (int i = 0; i < Goods; ++i) {
            protocol::ReqMallBuy buy;
            buy.set_id(firstId + i);
            buy.set_type(protocol::Player);
            buyer.Send(protocol::MallBuy, buy);
        }
        while (replies < 60) {
            const auto reply = buyer.ReceiveCmd(protocol::MallBuy);
            ASSERT_TRUE(reply);
            ASSERT_EQ(reply->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
            ++replies;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    Totals after;
    after.Gold = Scalar(db, "SELECT SUM(gold) FROM players");
    after.Sold = Scalar(db, "SELECT COUNT(*) FROM goods WHERE sold = 1");
    after.Mails = Scalar(db, "SELECT COUNT(*) FROM mails");
    const std::int64_t forSale = Scalar(db, "SELECT COALESCE(SUM(count), 0) FROM goods WHERE sold = 0");
    sqlite3_close(db);
    auto store = AccountStore::Open(file);
    ASSERT_TRUE(store);
    PlayerBag bag;
    ASSERT_TRUE(bag.Read(store->FindById(buyerId)->BagData));
    after.BuyerProps = bag.Count(Wood);
    ASSERT_TRUE(bag.Read(store->FindById(sellerId)->BagData));
    after.Props = forSale + after.BuyerProps + bag.Count(Wood);

    EXPECT_EQ(after.Gold, BuyerGold + SellerGold);  // gold moved, none made or lost
    EXPECT_EQ(after.Props, Goods);                  // props moved, none made or lost
    EXPECT_GE(after.Sold, replies);                 // every acknowledged purchase is stored
    EXPECT_EQ(after.BuyerProps, after.Sold);
    EXPECT_EQ(after.Mails, after.Sold);
    EXPECT_EQ(store->FindById(sellerId)->Gold, SellerGold + Price * after.Sold);
    EXPECT_EQ(store->FindById(buyerId)->Gold, BuyerGold - Price * after.Sold);
    store.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sw::test
