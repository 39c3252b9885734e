// The market across two shards on one PostgreSQL database: goods published on one appear on the
// other without a restart, a purchase there takes them off both, and the seller, in play on the
// first, is paid in its live record at once, so its next save is not refused as stale; a read of
// the listings older than a sale does not put the sold goods back. And the notifications'
// payloads: this server's own are passed over, malformed ones dropped.
#include "tests/server/ServerFixture.h"
#include "tests/store/ClusterTestKit.h"
#include "tests/store/TestPostgres.h"

#include "platform/core/Log.h"
#include "server/ClusterEvents.h"
#include "server/ServerTables.h"
#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include "PbCfg.pb.h"

#include <httplib.h>
#include <pqxx/pqxx>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::test {
namespace {

constexpr int Knife = 3;
constexpr int KnifeOfTheSystem = 3;  // the system market's id of the knife

using Samples = std::map<std::string, double>;

// The plain samples of a gate's /metrics page ("name value" lines).
Samples ReadMetrics(std::uint16_t httpPort) {
    httplib::Client client("127.0.0.1", httpPort);
    client.set_read_timeout(5);
    Samples samples;
    const auto reply = client.Get("/metrics");
    if (!reply) {
        ADD_FAILURE() << "no metrics page";
        return samples;
    }
    std::istringstream lines(reply->body);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return samples;
}

class ClusterMarketTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.AssetsDir = Assets();
        settings.InitialGems = 1;
        settings.RoomClock = [] { return 0.0; };  // the rooms stand still: no creature comes by
        settings.DatabaseUrl = TestPostgres::Shared().NewDatabase();
        StartServer();
        otherSettings = settings;
        otherSettings.Rooms = {{15, pbcomm::GTMelee, 0}};
        other = std::make_unique<LocalServer>(otherSettings);
        ASSERT_TRUE(other->Start());
    }
    void TearDown() override {
        if (other) {
            other->Stop();
        }
    }

    // A player registered, logged in and in `room` on the server of `tcpPort`.
    std::unique_ptr<TestPeer> InRoom(std::uint16_t tcpPort, const std::string& name, int room,
                                     std::string* cookie = nullptr) {
        auto peer = std::make_unique<TestPeer>(tcpPort);
        gatemsg::RequestCheckVersion check;
        check.set_version(clientVersion);
        peer->Send(protocol::CheckVersion, check);
        EXPECT_TRUE(peer->ReceiveCmd(protocol::CheckVersion));
        const auto registered = Register(*peer, name);
        EXPECT_TRUE(Login(*peer, registered.cookie()).state()) << name;
        if (cookie) {
            *cookie = registered.cookie();
        }
        EXPECT_EQ(Enter(*peer, room, roommsg::Normal).errorcode(), roommsg::NonErr) << name;
        peer->SendEmpty(protocol::ReqGameData);
        EXPECT_TRUE(peer->ReceiveCmd(protocol::ReqGameData));
        return peer;
    }

    ServerSettings otherSettings;
    std::unique_ptr<LocalServer> other;
};

TEST_F(ClusterMarketTest, GoodsOfOneShardSellOnTheOtherAndTheSellerIsPaidAtOnce) {
    LogCapture log;
    auto seller = InRoom(other->TcpPort(), "卖家", 15);
    auto buyer = InRoom(Server().TcpPort(), "买家", 5);
    ASSERT_EQ(Buy(*seller, KnifeOfTheSystem, protocol::System).err(), protocol::EErrorNone);
    protocol::PublishGoods publish;
    publish.set_prop(Knife);
    publish.set_count(1);
    publish.set_price(10);
    ASSERT_EQ(Ask<protocol::PublishGoodsResp>(*seller, protocol::PostGoods, publish).err(), protocol::EErrorNone);
    const std::int32_t sellerGold = Buy(*seller, 99, protocol::System).gold();  // a refusal tells the gold

    // The buyer's shard learns of the goods without a restart.
    protocol::MallDataResp page;
    ASSERT_TRUE(Eventually([&] {
        page = Page(*buyer, protocol::Player);
        return page.datas_size() == 1;
    }));
    const std::int64_t goods = page.datas(0).id();
    const auto bought = Buy(*buyer, goods, protocol::Player);
    ASSERT_EQ(bought.err(), protocol::EErrorNone);
    EXPECT_EQ(bought.prop(), Knife);

    // The seller, in play on the other shard, is paid there at once; the goods are gone there.
    EXPECT_TRUE(Eventually([&] { return Buy(*seller, 99, protocol::System).gold() == sellerGold + 10; }));
    EXPECT_TRUE(Eventually([&] { return Page(*seller, protocol::Player).datas_size() == 0; }));
    EXPECT_EQ(Buy(*seller, goods, protocol::Player).err(), protocol::ErrorUnkonw) << "sold once";

    // The seller's next save is made from the version the credit left: it is written.
    seller.reset();
    buyer.reset();
    other->Stop();
    StopServer();
    EXPECT_FALSE(log.Contains("stale save"));
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->UnsoldGoods().empty());
    bool found = false;
    for (std::int64_t id = 1; id <= 2; ++id) {
        const auto record = store->FindById(id);
        if (record && record->Name == "卖家") {
            found = true;
            EXPECT_EQ(record->Gold, sellerGold + 10);
            EXPECT_EQ(store->PendingMails(id).size(), 1u) << "the sale's mail waits for the next login";
        }
    }
    EXPECT_TRUE(found);
}

// One live session per account across the shards: a login on one shard takes the lease from the
// other, which saves and closes its session first; the login answers with what that session had.
TEST_F(ClusterMarketTest, ALoginOnAnotherShardClosesTheFirstSessionAfterItsSave) {
    LogCapture log;
    std::string cookie;
    auto first = InRoom(Server().TcpPort(), "旅人", 5, &cookie);
    const auto knife = Buy(*first, KnifeOfTheSystem, protocol::System);
    ASSERT_EQ(knife.err(), protocol::EErrorNone);

    for (LocalServer* shard : {other.get(), &Server()}) {
        auto next = std::make_unique<TestPeer>(shard->TcpPort());
        gatemsg::RequestCheckVersion check;
        check.set_version(clientVersion);
        next->Send(protocol::CheckVersion, check);
        ASSERT_TRUE(next->ReceiveCmd(protocol::CheckVersion));
        const auto login = Login(*next, cookie);
        ASSERT_TRUE(login.state());
        EXPECT_TRUE(first->WaitClosed()) << "the session on the other shard was closed";
        EXPECT_EQ(login.roleinfo().gold(), knife.gold()) << "what the closed session had";
        PlayerBag bag;
        ASSERT_TRUE(bag.Read(login.roleinfo().bagdata()));
        EXPECT_EQ(bag.Count(Knife), 1);
        first = std::move(next);  // and back again
    }
    const Samples metrics = ReadMetrics(other->HttpPort());
    EXPECT_EQ(metrics.at("shorewild_lease_takeovers_total"), 1);
    EXPECT_EQ(log.CountContaining("waiting for it to save and close that session"), 2u);
    EXPECT_FALSE(log.Contains("did not answer in time"));
    first.reset();
    other->Stop();
    StopServer();
    EXPECT_FALSE(log.Contains("stale save"));
}

// A shard killed (SIGKILL) in the middle of a player's purchases: the player logs in on the
// other shard with its cookie (the dead shard's lease is taken without waiting for an answer:
// nothing listens for it) and finds every acknowledged purchase, with gold and props conserved.
TEST_F(ClusterMarketTest, AShardKilledMidPurchasesLosesNoAcknowledgedChange) {
    const ServerTables tables = ServerTables::Load(Assets());
    const WorldTables world = WorldTables::Load(Assets());
    const int price = world.MallItem(KnifeOfTheSystem)->data().price();
    const int gold = tables.Global.initgold();
    ASSERT_GT(price, 0);
    const int affordable = gold / price;
    ASSERT_GE(affordable, 3) << "the tables let a new player buy a few knives";
    // This test's first shard runs in a process of its own, forked while this one runs no
    // threads (a lock some thread held at the fork would stay held in the child).
    StopServer();
    other.reset();

    int port[2];
    ASSERT_EQ(pipe(port), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(port[0]);
        LocalServer doomed(settings);
        if (!doomed.Start()) {
            _exit(2);
        }
        const std::uint16_t bound = doomed.TcpPort();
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
    other = std::make_unique<LocalServer>(otherSettings);
    ASSERT_TRUE(other->Start());

    std::string cookie;
    int acknowledged = 0;
    {
        auto player = InRoom(tcp, "旅人", 5, &cookie);
        for (int i = 0; i < affordable; ++i) {
            protocol::ReqMallBuy buy;
            buy.set_id(KnifeOfTheSystem);
            buy.set_type(protocol::System);
            player->Send(protocol::MallBuy, buy);
        }
        while (acknowledged < affordable / 2) {
            const auto reply = player->ReceiveCmd(protocol::MallBuy);
            ASSERT_TRUE(reply);
            ASSERT_EQ(reply->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
            ++acknowledged;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    // The database ends the dead shard's connections once it reads their end: one server
    // listens then.
    pqxx::connection db(settings.DatabaseUrl);
    EXPECT_TRUE(Eventually([&db] {
        pqxx::nontransaction sql(db);
        return sql.exec1("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                         "AND application_name LIKE 'shorewild %'")[0]
                   .as<int>() == 1;
    })) << "the killed shard's listening connection ended";

    LogCapture log;
    auto peer = std::make_unique<TestPeer>(other->TcpPort());
    gatemsg::RequestCheckVersion check;
    check.set_version(clientVersion);
    peer->Send(protocol::CheckVersion, check);
    ASSERT_TRUE(peer->ReceiveCmd(protocol::CheckVersion));
    const auto login = Login(*peer, cookie);
    ASSERT_TRUE(login.state());
    EXPECT_TRUE(log.Contains("is gone; the stored record is taken at once")) << "the dead shard's lease was taken";
    EXPECT_FALSE(log.Contains("waiting for it to save and close that session")) << "nobody is left to answer";
    PlayerBag bag;
    ASSERT_TRUE(bag.Read(login.roleinfo().bagdata()));
    const int knives = bag.Count(Knife);
    EXPECT_GE(knives, acknowledged) << "every acknowledged purchase is stored";
    EXPECT_LE(knives, affordable);
    EXPECT_EQ(login.roleinfo().gold() + knives * price, gold) << "gold and knives conserved";
}

// A take-over that went by while a shard's listening connection was away (the database ended
// it): once the shard listens again it finds the account's lease held elsewhere and closes the
// session, as if it had heard; an account whose lease it still holds plays on.
TEST_F(ClusterMarketTest, ATakeOverUnheardWhileNotListeningIsFoundOnListeningAgain) {
    LogCapture log;
    std::string taken;
    auto robbed = InRoom(Server().TcpPort(), "失主", 5, &taken);
    auto kept = InRoom(Server().TcpPort(), "守者", 5);
    pqxx::connection db(settings.DatabaseUrl);
    {
        pqxx::work sql(db);
        // What a login elsewhere writes when it takes the lease (its notification unheard).
        sql.exec("UPDATE leases SET holder = 'elsewhere' FROM players "
                 "WHERE leases.player_id = players.id AND players.name = convert_to('失主', 'UTF8')");
        const int ended = sql.exec1("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND application_name LIKE 'shorewild %'")[0]
                              .as<int>();
        EXPECT_EQ(ended, 2) << "both shards' listening connections";
        sql.commit();
    }
    while (robbed->Receive()) {
        // the room's frames before the close
    }
    EXPECT_TRUE(robbed->WaitClosed()) << "the session whose lease went elsewhere";
    EXPECT_TRUE(log.Contains("its lease was taken by another server while this one could not listen"));
    kept->SendEmpty(protocol::ReqGameData);
    EXPECT_TRUE(kept->ReceiveCmd(protocol::ReqGameData)) << "the other account plays on";
    EXPECT_EQ(log.CountContaining("could not listen"), 1u);
}

// A player belongs to the room it entered only on the shard that serves that room: sent by
// discovery to another shard (its own died, or is busy), it may enter a room there, and is held
// to that one there after; back on the first shard it may enter that shard's room again.
TEST_F(ClusterMarketTest, ARoomOfAnotherShardDoesNotShutThisShardsRooms) {
    std::string cookie;
    InRoom(other->TcpPort(), "漂流", 15, &cookie).reset();
    const auto loginHere = [&](std::uint16_t tcpPort) {
        auto peer = std::make_unique<TestPeer>(tcpPort);
        gatemsg::RequestCheckVersion check;
        check.set_version(clientVersion);
        peer->Send(protocol::CheckVersion, check);
        EXPECT_TRUE(peer->ReceiveCmd(protocol::CheckVersion));
        EXPECT_TRUE(Login(*peer, cookie).state());
        return peer;
    };
    auto here = loginHere(Server().TcpPort());
    EXPECT_EQ(Enter(*here, 5, roommsg::Normal).errorcode(), roommsg::NonErr) << "room 15 is not served here";
    here->SendEmpty(protocol::ExitRoom);
    EXPECT_EQ(Enter(*here, 9, roommsg::Normal).errorcode(), roommsg::NotBelongRoom) << "room 5 is served here";
    here.reset();
    auto back = loginHere(other->TcpPort());
    EXPECT_EQ(Enter(*back, 15, roommsg::Normal).errorcode(), roommsg::NonErr) << "room 5 is not served there";
}

// Two buyers on two shards race for each of 200 single offers: each offer is sold exactly once,
// and gold and props are conserved.
TEST_F(ClusterMarketTest, TwoBuyersOnTwoShardsRacingSellEachOfferOnce) {
    constexpr int Offers = 200, Price = 3, Rich = 5000, Wood = 9;
    std::string cookies[2];
    std::int64_t sellerId = 0;
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        PlayerRecord seller;
        seller.Name = "卖家";
        seller.BagData = PlayerBag().Write();
        auto registered = store->Register(seller, {});
        ASSERT_TRUE(registered.Ok);
        sellerId = registered.Ok->Player.Id;
        const char* names[2] = {"甲方", "乙方"};
        for (int i = 0; i < 2; ++i) {
            PlayerRecord buyer;
            buyer.Name = names[i];
            buyer.Gold = Rich;
            buyer.CurBlood = buyer.Hunger = buyer.Thirst = 100;
            buyer.BagData = PlayerBag().Write();
            auto made = store->Register(buyer, {});
            ASSERT_TRUE(made.Ok);
            cookies[i] = made.Ok->Cookie;
        }
        // Published outside both shards: they hear of it (ClusterEvents) and read the goods.
        PlayerRecord listing = registered.Ok->Player;
        for (int i = 0; i < Offers; ++i) {
            ASSERT_TRUE(store->PublishGoods(listing, Wood, 1, Price, ""));
            ++listing.Version;
        }
    }
    const std::uint16_t ports[2] = {Server().TcpPort(), other->TcpPort()};
    const int rooms[2] = {5, 15};
    std::unique_ptr<TestPeer> buyers[2];
    for (int i = 0; i < 2; ++i) {
        buyers[i] = std::make_unique<TestPeer>(ports[i]);
        gatemsg::RequestCheckVersion check;
        check.set_version(clientVersion);
        buyers[i]->Send(protocol::CheckVersion, check);
        ASSERT_TRUE(buyers[i]->ReceiveCmd(protocol::CheckVersion));
        ASSERT_TRUE(Login(*buyers[i], cookies[i]).state());
        ASSERT_EQ(Enter(*buyers[i], rooms[i], roommsg::Normal).errorcode(), roommsg::NonErr);
        buyers[i]->SendEmpty(protocol::ReqGameData);
        ASSERT_TRUE(buyers[i]->ReceiveCmd(protocol::ReqGameData));
    }
    std::int64_t first = 0;
    for (auto& buyer : buyers) {
        protocol::MallDataResp page;
        ASSERT_TRUE(Eventually([&] {
            page = Page(*buyer, protocol::Player);
            const int perPage = std::max(1, page.datas_size());
            return page.datas_size() > 0 && page.lastpage() == (Offers + perPage - 1) / perPage;
        })) << "both shards list every offer";
        first = page.datas(0).id();
    }
    for (int offer = 0; offer < Offers; ++offer) {
        for (auto& buyer : buyers) {
            protocol::ReqMallBuy buy;
            buy.set_id(static_cast<std::int32_t>(first + offer));
            buy.set_type(protocol::Player);
            buyer->Send(protocol::MallBuy, buy);
        }
    }
    int won[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        for (int reply = 0; reply < Offers; ++reply) {
            const auto answer = buyers[i]->ReceiveCmd(protocol::MallBuy);
            ASSERT_TRUE(answer) << "reply " << reply << " of buyer " << i;
            won[i] += answer->As<protocol::MallBuyResp>().err() == protocol::EErrorNone ? 1 : 0;
        }
    }
    EXPECT_EQ(won[0] + won[1], Offers) << "each offer sold exactly once (" << won[0] << " and " << won[1] << ")";

    for (auto& buyer : buyers) {
        buyer.reset();
    }
    other->Stop();
    StopServer();
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->UnsoldGoods().empty());
    std::int64_t gold = store->FindById(sellerId)->Gold;
    EXPECT_EQ(gold, std::int64_t{Offers} * Price);
    EXPECT_EQ(store->PendingMails(sellerId).size(), static_cast<std::size_t>(Offers));
    int props = 0;
    for (int i = 0; i < 2; ++i) {
        const auto buyer = store->FindByCookie(cookies[i]);
        ASSERT_TRUE(buyer);
        PlayerBag bag;
        ASSERT_TRUE(bag.Read(buyer->BagData));
        EXPECT_EQ(bag.Count(Wood), won[i]);
        EXPECT_EQ(buyer->Gold, Rich - won[i] * Price);
        gold += buyer->Gold;
        props += bag.Count(Wood);
    }
    EXPECT_EQ(gold, 2 * Rich) << "gold conserved";
    EXPECT_EQ(props, Offers) << "props conserved";
}

// A shard's read of the listings (on news of a publication) that ran before another shard's
// sale committed, and finished after the news of that sale, does not put the sold goods back on
// this shard's market. Row locks from this test hold the shard's database worker twice: in a
// purchase of W, with the read and a purchase of Z queued behind it; then, the read done, in
// the purchase of Z while Y is sold outside the shard.
TEST_F(ClusterMarketTest, AListingsReadOlderThanASaleDoesNotPutTheSoldGoodsBack) {
    constexpr int Wood = 9, Price = 2;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    const auto made = [&](const std::string& name, int wood, int gold) {
        PlayerRecord player;
        player.Name = name;
        player.Gold = gold;
        PlayerBag bag;
        bag.Add(Wood, wood);
        player.BagData = bag.Write();
        auto registered = store->Register(player, {});
        EXPECT_TRUE(registered.Ok) << name;
        return registered.Ok ? registered.Ok->Player : PlayerRecord{};
    };
    PlayerRecord seller = made("卖家", 3, 0);
    PlayerRecord otherSeller = made("二卖家", 1, 0);
    PlayerRecord outside = made("场外", 0, 100);
    const auto publish = [&](PlayerRecord& record) {
        PlayerBag bag;
        EXPECT_TRUE(bag.Read(record.BagData));
        EXPECT_TRUE(bag.Take(Wood, 1));
        record.BagData = bag.Write();
        const auto id = store->PublishGoods(record, Wood, 1, Price, "");
        EXPECT_TRUE(id);
        ++record.Version;
        return id.value_or(0);
    };
    const std::int64_t w = publish(seller), y = publish(seller), z = publish(otherSeller);
    auto first = InRoom(Server().TcpPort(), "甲方", 5);
    auto second = InRoom(Server().TcpPort(), "乙方", 5);
    const auto listed = [&] {
        std::set<std::int64_t> ids;
        const auto page = Page(*first, protocol::Player);
        for (const auto& item : page.datas()) {
            ids.insert(item.id());
        }
        return ids;
    };
    ASSERT_TRUE(Eventually([&] { return listed() == std::set<std::int64_t>{w, y, z}; }));

    pqxx::connection watch(settings.DatabaseUrl);
    const auto waitingOnLocks = [&] {
        pqxx::nontransaction sql(watch);
        return sql.exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                        "AND datname = current_database()")[0][0].as<int>();
    };
    const auto depth = [&] { return ReadMetrics(Server().HttpPort()).at("shorewild_db_queue_depth"); };
    pqxx::connection lockW(settings.DatabaseUrl), lockZ(settings.DatabaseUrl);
    pqxx::work holdW(lockW), holdZ(lockZ);
    holdW.exec("SELECT 1 FROM goods WHERE id = " + std::to_string(w) + " FOR UPDATE");
    holdZ.exec("SELECT 1 FROM goods WHERE id = " + std::to_string(z) + " FOR UPDATE");
    const auto buy = [](TestPeer& peer, std::int64_t goods) {
        protocol::ReqMallBuy request;
        request.set_id(static_cast<std::int32_t>(goods));
        request.set_type(protocol::Player);
        peer.Send(protocol::MallBuy, request);
    };

    buy(*first, w);
    ASSERT_TRUE(Eventually([&] { return waitingOnLocks() == 1; })) << "the worker waits in the purchase of W";
    const std::int64_t x = publish(seller);  // its news has the shard read the listings
    buy(*second, z);
    ASSERT_TRUE(Eventually([&] { return depth() == 3; })) << "the read and the purchase of Z queued behind W";

    holdW.commit();
    const auto boughtW = first->ReceiveCmd(protocol::MallBuy);
    ASSERT_TRUE(boughtW);
    EXPECT_EQ(boughtW->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
    ASSERT_TRUE(Eventually([&] { return waitingOnLocks() == 1; })) << "the read is done; the purchase of Z waits";

    PlayerRecord paid = outside;
    paid.Gold -= Price;
    PlayerBag bag;
    bag.Add(Wood, 1);
    paid.BagData = bag.Write();
    ASSERT_TRUE(store->CompletePurchase(y, paid, seller.Id, Wood, Price));
    ASSERT_TRUE(Eventually([&] { return !listed().contains(y); })) << "the shard heard of the sale of Y";

    holdZ.commit();
    const auto boughtZ = second->ReceiveCmd(protocol::MallBuy);
    ASSERT_TRUE(boughtZ);
    EXPECT_EQ(boughtZ->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
    std::set<std::int64_t> last;
    EXPECT_TRUE(Eventually([&] { return (last = listed()) == std::set<std::int64_t>{x}; }))
        << "listed: " << testing::PrintToString(last) << "; only goods " << x << " are for sale";
}

TEST(ClusterEventsTest, PayloadsOfThisServerArePassedOverAndMalformedOnesDropped) {
    int published = 0;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int32_t>> sold;
    ClusterEvents::Handlers handlers;
    handlers.Published = [&] { ++published; };
    handlers.Sold = [&](std::int64_t goods, std::int64_t seller, std::int32_t earn) {
        sold.emplace_back(goods, seller, earn);
    };
    auto events = ClusterEvents::Open(TestPostgres::Shared().NewDatabase(), "me", handlers);
    ASSERT_TRUE(events);
    events->Stop();  // only Deliver is looked at here
    const struct {
        const char* Payload;
        bool Wellformed;
    } cases[] = {
        {"published other 7", true},
        {"published me 8", true},            // its own: passed over
        {"sold other 7 3 10", true},
        {"sold me 7 3 10", true},            // its own
        {"sold other 7 3 -10", false},       // no negative pay
        {"sold other 7 3 99999999999", false},  // beyond int32
        {"sold other x 3 10", false},
        {"sold other 7 3", false},
        {"published other", false},
        {"bought other 7", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(events->Deliver(c.Payload), c.Wellformed) << c.Payload;
    }
    EXPECT_EQ(published, 1);
    ASSERT_EQ(sold.size(), 1u);
    EXPECT_EQ(sold[0], std::make_tuple(std::int64_t{7}, std::int64_t{3}, std::int32_t{10}));
}

}  // namespace
}  // namespace sw::test
