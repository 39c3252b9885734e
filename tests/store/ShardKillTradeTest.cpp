// The players' market through repeated shard kills. A seller in play on shard A publishes goods
// from its bag while a buyer on A and a buyer on shard B buy the seller's goods, and A is killed
// with SIGKILL while some of that is acknowledged and some in flight; then a fresh A, round after
// round. After each kill the seller and A's buyer log in on B with their cookies and the
// database is read: every acknowledged publication is stored (for sale or sold) and every refused
// one left nothing; every acknowledged purchase gave its buyer the goods and took the price; no
// goods went to two buyers; every sold lot left the seller one mail, delivered once by a login,
// and its price in the seller's gold; B's market lists exactly the unsold goods; gold and props
// are conserved across the accounts.
#include "tests/server/ServerFixture.h"
#include "tests/store/ClusterTestKit.h"
#include "tests/store/TestPostgres.h"

#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::test {
namespace {

constexpr int Wood = 9;
constexpr int Rounds = 5;
// When A is killed in each round: after this many of the seller's publication replies (of
// PublishedPerRound sent at once); after all six only A's buyer's purchases are in flight.
constexpr std::array<int, Rounds> KillAfterReplies = {1, 4, 2, 6, 3};
constexpr int PublishedPerRound = 6;
constexpr int PublishedBefore = 6;  // listed through the store before the first round
constexpr int TargetsPerBuyer = 3;  // the two buyers' targets overlap in all but one
constexpr int SellerWood = 150;
constexpr int BuyerGold = 3000;
constexpr int RoomOfB = 15;
// Each new A serves a room of its own: a shard refuses to start on rooms of a shard whose
// heartbeat is fresh, and the dead A's is for a while.
constexpr int FirstRoomOfA = 101;

// Every listing has a price of its own (10 + its serial number), so a mail's earn names its goods.
constexpr std::int32_t PriceOf(int serial) {
    return 10 + serial;
}
constexpr std::int32_t CountOf(int serial) {
    return 1 + serial % 3;
}

enum EAccount { Seller, BuyerOnA, BuyerOnB, AccountCount };

// A process of its own that forks shard A on request and reaps it. It is forked while the test
// process runs no threads (a lock some thread held at a fork stays held in the child), so shard
// B can run in the test process meanwhile and every A still starts from a thread-free copy.
class ShardSpawner {
public:
    struct Shard {
        pid_t Pid = 0;
        std::uint16_t TcpPort = 0;
    };

    explicit ShardSpawner(const ServerSettings& settings) {
        int toSpawner[2];
        int fromShards[2];
        if (pipe(toSpawner) != 0 || pipe(fromShards) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        const pid_t parent = getpid();
        spawner = fork();
        if (spawner == 0) {
            close(toSpawner[1]);
            close(fromShards[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // the test gone, so is the spawner, and its shard with it
            if (getppid() != parent) {
                _exit(0);
            }
            Serve(settings, toSpawner[0], fromShards[1]);
        }
        close(toSpawner[0]);
        close(fromShards[1]);
        commands = toSpawner[1];
        notes = fromShards[0];
        EXPECT_GT(spawner, 0) << "fork failed";
    }

    ~ShardSpawner() {
        if (live.Pid > 0) {
            Kill(live);
        }
        if (commands >= 0) {
            close(commands);  // the spawner ends at the end of its commands
        }
        if (spawner > 0) {
            waitpid(spawner, nullptr, 0);
        }
        if (notes >= 0) {
            close(notes);
        }
    }

    ShardSpawner(const ShardSpawner&) = delete;
    ShardSpawner& operator=(const ShardSpawner&) = delete;

    // A shard serving `room`, once its ports are bound; nullopt when it did not start.
    std::optional<Shard> Start(std::int32_t room) {
        if (spawner <= 0 || write(commands, &room, sizeof room) != static_cast<ssize_t>(sizeof room)) {
            return std::nullopt;
        }
        const auto note = Next(60);
        if (!note || note->Kind != ENote::Started) {
            return std::nullopt;
        }
        live = {note->Pid, static_cast<std::uint16_t>(note->Value)};
        return live;
    }

    // SIGKILL; true once the spawner has reaped the shard and seen it die of that signal.
    bool Kill(const Shard& shard) {
        kill(shard.Pid, SIGKILL);
        live = {};
        const auto note = Next(60);
        return note && note->Kind == ENote::Ended && note->Pid == shard.Pid && WIFSIGNALED(note->Value) &&
               WTERMSIG(note->Value) == SIGKILL;
    }

private:
    enum class ENote : int { Started, Ended };
    struct Note {
        ENote Kind = ENote::Ended;
        pid_t Pid = 0;
        int Value = 0;  // Started: the game port; Ended: the wait status
    };

    // One note from the pipe (each is written whole, being far below PIPE_BUF).
    std::optional<Note> Next(int seconds) const {
        pollfd wait{notes, POLLIN, 0};
        Note note;
        if (poll(&wait, 1, seconds * 1000) != 1 ||
            read(notes, &note, sizeof note) != static_cast<ssize_t>(sizeof note)) {
            return std::nullopt;
        }
        return note;
    }

    // The spawner: for each room read, a shard that serves it, reaped when it dies.
    [[noreturn]] static void Serve(const ServerSettings& settings, int commands, int notes) {
        const pid_t self = getpid();
        std::int32_t room = 0;
        while (read(commands, &room, sizeof room) == static_cast<ssize_t>(sizeof room)) {
            const pid_t shard = fork();
            if (shard == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != self) {
                    _exit(1);
                }
                ServerSettings own = settings;
                own.Rooms = {{room, pbcomm::GTMelee, 0}};
                LocalServer server(own);
                if (!server.Start()) {
                    _exit(2);
                }
                const Note started{ENote::Started, getpid(), server.TcpPort()};
                if (write(notes, &started, sizeof started) != static_cast<ssize_t>(sizeof started)) {
                    _exit(3);
                }
                for (;;) {
                    pause();
                }
            }
            int status = 0;
            if (shard > 0) {
                waitpid(shard, &status, 0);
            }
            const Note ended{ENote::Ended, shard, status};
            if (write(notes, &ended, sizeof ended) != static_cast<ssize_t>(sizeof ended)) {
                break;
            }
        }
        _exit(0);
    }

    pid_t spawner = -1;
    int commands = -1;  // to the spawner: the room of the next shard
    int notes = -1;     // from the shard (started) and the spawner (ended)
    Shard live;
};

// What the store holds, read from PostgreSQL.
struct StoredGoods {
    std::int64_t Seller = 0;
    std::int64_t Buyer = 0;
    std::int32_t Prop = 0;
    std::int32_t Count = 0;
    std::int32_t Price = 0;
    bool Sold = false;
};
using Mails = std::multiset<std::pair<std::int32_t, std::int32_t>>;  // (prop, earn)
struct StoredAccount {
    std::int32_t Gold = 0;
    std::int32_t Wood = 0;
    Mails Mail;  // delivered or not
};
struct Stored {
    std::map<std::int64_t, StoredGoods> Goods;
    std::map<std::int64_t, StoredAccount> Accounts;
};

Stored ReadStored(const std::string& url) {
    Stored stored;
    pqxx::connection db(url);
    pqxx::read_transaction sql(db);
    for (const pqxx::row& row :
         sql.exec("SELECT id, seller_id, COALESCE(buyer_id, 0), prop, count, price, sold FROM goods")) {
        stored.Goods[row[0].as<std::int64_t>()] = {row[1].as<std::int64_t>(), row[2].as<std::int64_t>(),
                                                   row[3].as<std::int32_t>(), row[4].as<std::int32_t>(),
                                                   row[5].as<std::int32_t>(), row[6].as<bool>()};
    }
    for (const pqxx::row& row : sql.exec("SELECT id, gold, bag FROM players")) {
        PlayerBag bag;
        EXPECT_TRUE(bag.Read(pqxx::binarystring(row[2]).str()));
        StoredAccount& account = stored.Accounts[row[0].as<std::int64_t>()];
        account.Gold = row[1].as<std::int32_t>();
        account.Wood = bag.Count(Wood);
    }
    for (const pqxx::row& row : sql.exec("SELECT player_id, prop, earn FROM mails")) {
        stored.Accounts[row[0].as<std::int64_t>()].Mail.emplace(row[1].as<std::int32_t>(),
                                                                row[2].as<std::int32_t>());
    }
    return stored;
}

// The next frame of `cmd`, waiting longer than one TestPeer wait (a loaded machine); nullopt at
// the connection's end.
std::optional<Frame> Await(TestPeer& peer, protocol::EClientMsg cmd, int waits = 6) {
    for (int i = 0; i < waits; ++i) {
        if (auto frame = peer.ReceiveCmd(cmd)) {
            return frame;
        }
    }
    return std::nullopt;
}

// What the players were told, over the whole run.
struct Told {
    std::map<std::int32_t, bool> Published;   // by price: acknowledged (true) or refused
    std::set<std::int32_t> Unanswered;        // publications whose reply died with their shard
    std::map<std::int64_t, EAccount> Bought;  // goods acknowledged bought, and to whom
    Mails Delivered;                          // every mail a login of the seller delivered
};

class ShardKillTradeTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.AssetsDir = Assets();
        settings.RoomClock = [] { return 0.0; };  // the rooms stand still: no creature comes by
        settings.DatabaseUrl = TestPostgres::Shared().NewDatabase();
        settings.Rooms = {{RoomOfB, pbcomm::GTMelee, 0}};
        ASSERT_TRUE(WorldTables::Load(settings.AssetsDir).Prop(Wood)) << "the content pack has wood";
        {
            auto store = OpenStore();
            ASSERT_TRUE(store);
            const char* names[AccountCount] = {"卖家", "甲方", "乙方"};
            PlayerRecord seller;
            for (int i = 0; i < AccountCount; ++i) {
                PlayerRecord player;
                player.Name = names[i];
                player.CurBlood = player.Hunger = player.Thirst = 100;
                PlayerBag bag;
                bag.Add(Wood, i == Seller ? SellerWood : 0);
                player.Gold = i == Seller ? 0 : BuyerGold;
                player.BagData = bag.Write();
                auto made = store->Register(player, {});
                ASSERT_TRUE(made.Ok);
                ids[i] = made.Ok->Player.Id;
                cookies[i] = made.Ok->Cookie;
                if (i == Seller) {
                    seller = made.Ok->Player;
                }
            }
            for (; serial < PublishedBefore; ++serial) {
                PlayerBag bag;
                ASSERT_TRUE(bag.Read(seller.BagData));
                ASSERT_TRUE(bag.Take(Wood, CountOf(serial)));
                seller.BagData = bag.Write();
                ASSERT_TRUE(store->PublishGoods(seller, Wood, CountOf(serial), PriceOf(serial), ""));
                ++seller.Version;
                told.Published[PriceOf(serial)] = true;
            }
        }
        spawner = std::make_unique<ShardSpawner>(settings);  // before this process starts a thread
        StartServer();                                       // B
    }
    void TearDown() override {
        StopServer();
        spawner.reset();
    }

    // A peer past the version check whose login with `cookie` is sent; FinishLogin waits for it.
    std::unique_ptr<TestPeer> StartLogin(std::uint16_t port, EAccount account) {
        auto peer = std::make_unique<TestPeer>(port);
        gatemsg::RequestCheckVersion check;
        check.set_version(clientVersion);
        peer->Send(protocol::CheckVersion, check);
        gatemsg::RequestLogin login;
        login.set_cookie(cookies[account]);
        peer->Send(protocol::ReqLogin, login);
        return peer;
    }
    // The login reply (a login taking the lease of a shard that is gone does not wait for it).
    // The seller's mails go into the record of what it was told.
    gatemsg::LoginResponse FinishLogin(TestPeer& peer, EAccount account) {
        const auto reply = Await(peer, protocol::ReqLogin);
        if (!reply) {
            ADD_FAILURE() << "no login reply for account " << account;
            return {};
        }
        const auto login = reply->As<gatemsg::LoginResponse>();
        EXPECT_TRUE(login.state()) << "account " << account;
        for (const auto& mail : login.mails()) {
            gatemsg::GoldTransactionMsg sale;
            EXPECT_TRUE(sale.ParseFromString(mail.content()));
            EXPECT_EQ(account, Seller) << "only the seller has sold anything";
            told.Delivered.emplace(sale.prop(), sale.earn());
        }
        return login;
    }
    void EnterRoom(TestPeer& peer, int room) {
        EXPECT_EQ(Enter(peer, room, roommsg::Normal).errorcode(), roommsg::NonErr) << "room " << room;
        peer.SendEmpty(protocol::ReqGameData);
        EXPECT_TRUE(peer.ReceiveCmd(protocol::ReqGameData));
    }

    // The ids on every page of the players' market, as a peer's server lists them.
    static std::set<std::int64_t> Listed(TestPeer& peer) {
        std::set<std::int64_t> listed;
        int last = 1;
        for (int page = 1; page <= last; ++page) {
            const auto answer = Page(peer, protocol::Player, page);
            last = answer.lastpage();
            for (const auto& item : answer.datas()) {
                listed.insert(item.id());
            }
        }
        return listed;
    }

    EAccount AccountOf(std::int64_t id) const {
        for (int i = 0; i < AccountCount; ++i) {
            if (ids[i] == id) {
                return static_cast<EAccount>(i);
            }
        }
        ADD_FAILURE() << "player " << id << " is none of the test's";
        return AccountCount;
    }

    // The store against everything the players were told so far. `refused`: purchases refused
    // this round (a refused purchase of goods pending elsewhere may succeed in a later round).
    void Check(const Stored& stored, const std::vector<std::pair<std::int64_t, EAccount>>& refused) {
        std::map<std::int32_t, std::int64_t> byPrice;
        Mails sold;
        std::array<std::int64_t, AccountCount> spent{};
        std::array<std::int64_t, AccountCount> bought{};
        std::int64_t listedWood = 0;
        std::int64_t unsoldWood = 0;
        std::int64_t earned = 0;
        for (const auto& [id, goods] : stored.Goods) {
            EXPECT_EQ(goods.Seller, ids[Seller]);
            EXPECT_EQ(goods.Prop, Wood);
            EXPECT_TRUE(byPrice.emplace(goods.Price, id).second)
                << "two listings of the publication priced " << goods.Price;
            EXPECT_TRUE(told.Published.count(goods.Price) || told.Unanswered.count(goods.Price))
                << "goods " << id << " were never asked for";
            listedWood += goods.Count;
            if (!goods.Sold) {
                unsoldWood += goods.Count;
                continue;
            }
            sold.emplace(goods.Prop, goods.Price);
            earned += goods.Price;
            const EAccount buyer = AccountOf(goods.Buyer);
            ASSERT_NE(buyer, AccountCount);
            spent[buyer] += goods.Price;
            bought[buyer] += goods.Count;
        }
        for (const auto& [price, acknowledged] : told.Published) {
            EXPECT_EQ(byPrice.count(price), acknowledged ? 1u : 0u)
                << (acknowledged ? "an acknowledged publication is lost" : "a refused publication was stored")
                << " (price " << price << ")";
        }
        for (const auto& [id, buyer] : told.Bought) {
            const auto goods = stored.Goods.find(id);
            ASSERT_NE(goods, stored.Goods.end()) << "goods " << id;
            EXPECT_TRUE(goods->second.Sold && goods->second.Buyer == ids[buyer])
                << "the acknowledged purchase of goods " << id << " by account " << buyer << " is lost";
        }
        for (const auto& [id, buyer] : refused) {
            const auto goods = stored.Goods.find(id);
            ASSERT_NE(goods, stored.Goods.end()) << "goods " << id;
            EXPECT_FALSE(goods->second.Sold && goods->second.Buyer == ids[buyer])
                << "the refused purchase of goods " << id << " by account " << buyer << " was stored";
        }
        const StoredAccount& seller = stored.Accounts.at(ids[Seller]);
        EXPECT_EQ(seller.Mail, sold) << "one mail for each sold lot, with its prop and price";
        EXPECT_EQ(told.Delivered, sold) << "each sale's mail delivered once by a login of the seller";
        EXPECT_EQ(seller.Gold, earned) << "the seller has the price of every sold lot";
        EXPECT_EQ(seller.Wood, SellerWood - listedWood) << "the seller's bag lacks exactly what it listed";
        std::int64_t gold = seller.Gold;
        std::int64_t wood = seller.Wood + unsoldWood;
        for (const EAccount buyer : {BuyerOnA, BuyerOnB}) {
            const StoredAccount& account = stored.Accounts.at(ids[buyer]);
            EXPECT_EQ(account.Gold, BuyerGold - spent[buyer])
                << "account " << buyer << " paid what it bought";
            EXPECT_EQ(account.Wood, bought[buyer]) << "account " << buyer << " holds what it bought";
            EXPECT_TRUE(account.Mail.empty());
            gold += account.Gold;
            wood += account.Wood;
        }
        EXPECT_EQ(gold, 2 * BuyerGold) << "gold conserved";
        EXPECT_EQ(wood, SellerWood) << "wood conserved (bags and goods for sale)";
    }

    std::array<std::int64_t, AccountCount> ids{};
    std::array<std::string, AccountCount> cookies;
    int serial = 0;  // of the next publication
    Told told;
    std::unique_ptr<ShardSpawner> spawner;
};

TEST_F(ShardKillTradeTest, PlayersGoodsAndSaleMailsSurviveRepeatedShardKills) {
    auto buyerOnB = StartLogin(Server().TcpPort(), BuyerOnB);
    FinishLogin(*buyerOnB, BuyerOnB);
    EnterRoom(*buyerOnB, RoomOfB);
    Stored stored = ReadStored(settings.DatabaseUrl);
    std::int32_t buyerOnBGold = BuyerGold;
    int unanswered = 0;

    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const auto shard = spawner->Start(FirstRoomOfA + round);
        ASSERT_TRUE(shard) << "shard A started";

        // The seller and A's buyer on the new A (the lease comes from B, which is alive).
        std::unique_ptr<TestPeer> onA[AccountCount];
        for (const EAccount account : {Seller, BuyerOnA}) {
            onA[account] = StartLogin(shard->TcpPort, account);
        }
        for (const EAccount account : {Seller, BuyerOnA}) {
            const auto login = FinishLogin(*onA[account], account);
            EXPECT_EQ(login.roleinfo().gold(), stored.Accounts.at(ids[account]).Gold)
                << "account " << account;
            EnterRoom(*onA[account], FirstRoomOfA + round);
        }

        // The seller publishes; both buyers go for the oldest goods for sale, mostly the same.
        std::vector<std::int64_t> forSale;
        for (const auto& [id, goods] : stored.Goods) {
            if (!goods.Sold) {
                forSale.push_back(id);
            }
        }
        std::vector<std::int32_t> prices;
        for (int i = 0; i < PublishedPerRound; ++i, ++serial) {
            protocol::PublishGoods publish;
            publish.set_prop(Wood);
            publish.set_count(CountOf(serial));
            publish.set_price(PriceOf(serial));
            publish.set_content("第" + std::to_string(serial) + "捆");
            onA[Seller]->Send(protocol::PostGoods, publish);
            prices.push_back(PriceOf(serial));
        }
        std::vector<std::int64_t> targets[AccountCount];
        for (std::size_t i = 0; i < forSale.size() && i < TargetsPerBuyer; ++i) {
            targets[BuyerOnA].push_back(forSale[i]);
        }
        for (std::size_t i = 1; i < forSale.size() && i <= TargetsPerBuyer; ++i) {
            targets[BuyerOnB].insert(targets[BuyerOnB].begin(), forSale[i]);  // from the other end
        }
        const auto sendBuys = [&](TestPeer& peer, EAccount buyer) {
            for (const std::int64_t id : targets[buyer]) {
                protocol::ReqMallBuy buy;
                buy.set_id(static_cast<std::int32_t>(id));
                buy.set_type(protocol::Player);
                peer.Send(protocol::MallBuy, buy);
            }
        };
        sendBuys(*onA[BuyerOnA], BuyerOnA);
        sendBuys(*buyerOnB, BuyerOnB);

        // A dies once the seller has this round's share of its replies.
        std::vector<protocol::PublishGoodsResp> published;
        while (published.size() < static_cast<std::size_t>(KillAfterReplies[round])) {
            const auto reply = Await(*onA[Seller], protocol::PostGoods);
            ASSERT_TRUE(reply) << "publication reply " << published.size();
            published.push_back(reply->As<protocol::PublishGoodsResp>());
        }
        ASSERT_TRUE(spawner->Kill(*shard)) << "shard A killed with SIGKILL";

        // What A sent before it died, still in the sockets, was acknowledged too.
        while (const auto reply = onA[Seller]->ReceiveCmd(protocol::PostGoods)) {
            published.push_back(reply->As<protocol::PublishGoodsResp>());
        }
        ASSERT_LE(published.size(), prices.size());
        for (std::size_t i = 0; i < prices.size(); ++i) {
            if (i < published.size()) {
                told.Published[prices[i]] = published[i].err() == protocol::EErrorNone;
            } else {
                told.Unanswered.insert(prices[i]);
                ++unanswered;
            }
        }
        std::vector<std::pair<std::int64_t, EAccount>> refused;
        const auto takeReplies = [&](TestPeer& peer, EAccount buyer, bool alive) {
            std::size_t answered = 0;
            for (; answered < targets[buyer].size(); ++answered) {
                const auto reply =
                    alive ? Await(peer, protocol::MallBuy) : peer.ReceiveCmd(protocol::MallBuy);
                if (!reply) {
                    break;
                }
                const auto bought = reply->As<protocol::MallBuyResp>();
                const std::int64_t id = targets[buyer][answered];
                if (bought.err() != protocol::EErrorNone) {
                    refused.emplace_back(id, buyer);
                } else {
                    EXPECT_EQ(bought.itemid(), id) << "replies come in the order of the requests";
                    EXPECT_TRUE(told.Bought.emplace(id, buyer).second) << "goods " << id << " sold twice";
                }
                if (buyer == BuyerOnB) {
                    buyerOnBGold = bought.gold();
                }
            }
            return answered;
        };
        unanswered +=
            static_cast<int>(targets[BuyerOnA].size() - takeReplies(*onA[BuyerOnA], BuyerOnA, false));
        EXPECT_EQ(takeReplies(*buyerOnB, BuyerOnB, true), targets[BuyerOnB].size())
            << "B answers every purchase";
        onA[Seller].reset();
        onA[BuyerOnA].reset();

        // Both log in on B with their cookies (each takes the dead shard's lease).
        std::unique_ptr<TestPeer> onB[AccountCount];
        gatemsg::LoginResponse logins[AccountCount];
        for (const EAccount account : {Seller, BuyerOnA}) {
            onB[account] = StartLogin(Server().TcpPort(), account);
        }
        for (const EAccount account : {Seller, BuyerOnA}) {
            logins[account] = FinishLogin(*onB[account], account);
        }
        stored = ReadStored(settings.DatabaseUrl);
        Check(stored, refused);
        for (const EAccount account : {Seller, BuyerOnA}) {
            PlayerBag bag;
            EXPECT_TRUE(bag.Read(logins[account].roleinfo().bagdata()));
            EXPECT_EQ(logins[account].roleinfo().gold(), stored.Accounts.at(ids[account]).Gold)
                << "account " << account << " logs in with what is stored";
            EXPECT_EQ(bag.Count(Wood), stored.Accounts.at(ids[account]).Wood) << "account " << account;
        }
        EXPECT_EQ(buyerOnBGold, stored.Accounts.at(ids[BuyerOnB]).Gold)
            << "B's buyer was told what is stored";

        // B's market lists exactly the goods for sale.
        std::set<std::int64_t> unsold;
        for (const auto& [id, goods] : stored.Goods) {
            if (!goods.Sold) {
                unsold.insert(id);
            }
        }
        std::set<std::int64_t> listed;
        EXPECT_TRUE(Eventually([&] { return (listed = Listed(*buyerOnB)) == unsold; }, 30))
            << "B lists goods " << testing::PrintToString(listed) << ", for sale are "
            << testing::PrintToString(unsold);
        if (HasFatalFailure()) {
            return;
        }
    }

    // The run did what it is for: goods were sold on both shards and some work died in flight.
    int boughtOn[AccountCount] = {};
    for (const auto& [id, buyer] : told.Bought) {
        ++boughtOn[buyer];
    }
    EXPECT_GT(boughtOn[BuyerOnA], 0);
    EXPECT_GT(boughtOn[BuyerOnB], 0);
    EXPECT_GT(unanswered, 0) << "no publication or purchase was in flight at a kill";
}

}  // namespace
}  // namespace sw::test
