// Gold and props are conserved exactly while logins race and players trade: a real server on
// loopback with its SQLite file in a temporary folder, and client threads that each round play
// an account drawn at random, so an account is often played from two connections at once and
// taken over from one by the other (a login closes the older connection, often in the middle
// of a purchase or a publication). Each round a thread connects, logs in, enters the room,
// buys from the system (berries for gold, spears for gems), publishes some of its props and
// buys other players' listings, and then leaves the room, drops the connection, or keeps it
// open into the next round (whose login may take it over).
//
// Afterwards, in the database of the stopped server:
//   - 5 berries cost 5 gold, so gold + berries (in bags and on sale) is what the accounts were
//     granted; 3 spears cost 2 gems, so 2 x spears = 3 x the gems spent;
//   - the system sold at least what it acknowledged and at most that plus the purchases whose
//     answer was lost with their connection;
//   - every sold listing left exactly one mail, and the mails earned what the buyers paid.
//
// The number of rounds (all threads together) is SHOREWILD_CONSERVATION_ROUNDS, 5000 by
// default; docs/server.md says how to run a longer one by hand.
#include "tests/server/ServerFixture.h"

#include "platform/core/Log.h"
#include "server/room/PlayerBag.h"

#include "PbCfg.pb.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

namespace sw::test {
namespace {

constexpr int RoomId = 5;
constexpr int Berry = 7, Spear = 5;
constexpr int SystemBerries = 6;  // system_mall_cfg: 5 berries for 5 gold
constexpr int SystemSpears = 7;   // 3 spears for 2 gems
constexpr int Accounts = 16;
constexpr int Threads = 8;
constexpr int Granted = 100000;  // gold and gems of every account

std::filesystem::path Assets() {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    return assets ? assets : SHOREWILD_DEFAULT_ASSETS;
}

int Rounds() {
    const char* rounds = std::getenv("SHOREWILD_CONSERVATION_ROUNDS");
    const int value = rounds ? std::atoi(rounds) : 0;
    return value > 0 ? value : 5000;
}

// What one thread saw of the system's sales: answered, and sent with the answer lost.
struct Sales {
    std::int64_t Berries = 0, LostBerries = 0;
    std::int64_t Spears = 0, LostSpears = 0;
    std::int64_t Listed = 0, Bought = 0, TakenOver = 0;
};

struct Account {
    std::string Name;
    std::string Cookie;
};

class Trader {
public:
    Trader(std::uint16_t port, const std::vector<Account>& accounts, std::uint32_t seed)
        : port(port), accounts(accounts), random(seed) {}

    void Play(int rounds) {
        std::unique_ptr<TestPeer> kept;
        for (int round = 0; round < rounds; ++round) {
            playing = &accounts[static_cast<std::size_t>(Roll(static_cast<int>(accounts.size())))];
            auto peer = std::make_unique<TestPeer>(port);
            if (!Round(*peer)) {
                ++sales.TakenOver;
            }
            switch (Roll(3)) {
                case 0:
                    peer.reset();
                    break;  // dropped, in the room or not
                case 1:
                    peer->SendEmpty(protocol::ExitRoom);
                    peer.reset();
                    break;
                default:
                    kept = std::move(peer);  // still open when the next round logs in
            }
        }
    }

    Sales sales;

private:
    int Roll(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

    template <typename Reply, typename Request>
    static std::optional<Reply> Ask(TestPeer& peer, protocol::EClientMsg cmd, const Request& request) {
        peer.Send(cmd, request);
        const auto reply = peer.ReceiveCmd(cmd);
        return reply ? std::optional(reply->As<Reply>()) : std::nullopt;
    }

    // False when the connection ended on the way (another connection took the account over).
    bool Round(TestPeer& peer) {
        gatemsg::RequestCheckVersion check;
        check.set_version("1.0");
        if (!Ask<gatemsg::CheckViersionRes>(peer, protocol::CheckVersion, check)) {
            return false;
        }
        gatemsg::RequestLogin login;
        login.set_cookie(playing->Cookie);
        const auto loggedIn = Ask<gatemsg::LoginResponse>(peer, protocol::ReqLogin, login);
        if (!loggedIn || !loggedIn->state()) {
            return false;
        }
        if (!EnterRoom(peer)) {
            return false;
        }
        for (int op = 1 + Roll(5); op > 0; --op) {
            if (!Trade(peer)) {
                return false;
            }
        }
        return true;
    }

    bool EnterRoom(TestPeer& peer) {
        roommsg::IntoRoomRequest into;
        into.set_roomid(RoomId);
        into.set_intotype(roommsg::Normal);
        const auto entered = Ask<roommsg::IntoRoomResponse>(peer, protocol::IntoRoom, into);
        if (!entered || entered->errorcode() != roommsg::NonErr) {
            return false;
        }
        peer.SendEmpty(protocol::ReqGameData);
        return peer.ReceiveCmd(protocol::ReqGameData).has_value();
    }

    bool Trade(TestPeer& peer) {
        switch (Roll(6)) {
            case 0:
            case 1:
                return BuySystem(peer, SystemBerries, sales.Berries, sales.LostBerries);
            case 2:
                return BuySystem(peer, SystemSpears, sales.Spears, sales.LostSpears);
            case 3:
            case 4:
                return Roll(2) == 0 ? Publish(peer) : BuyListing(peer);
            default:
                peer.SendEmpty(protocol::ExitRoom);
                return EnterRoom(peer);
        }
    }

    bool BuySystem(TestPeer& peer, int offer, std::int64_t& answered, std::int64_t& lost) {
        protocol::ReqMallBuy buy;
        buy.set_id(offer);
        buy.set_type(protocol::System);
        const auto reply = Ask<protocol::MallBuyResp>(peer, protocol::MallBuy, buy);
        if (!reply) {
            ++lost;
            return false;
        }
        answered += reply->err() == protocol::EErrorNone;
        return true;
    }

    bool Publish(TestPeer& peer) {
        protocol::PublishGoods goods;
        goods.set_prop(Roll(3) == 0 ? Spear : Berry);
        goods.set_count(1 + Roll(4));
        goods.set_price(1 + Roll(9));
        const auto reply = Ask<protocol::PublishGoodsResp>(peer, protocol::PostGoods, goods);
        sales.Listed += reply && reply->err() == protocol::EErrorNone;
        return reply.has_value();
    }

    bool BuyListing(TestPeer& peer) {
        protocol::ReqMallData request;
        request.set_type(protocol::Player);
        request.set_page(1 + Roll(3));
        const auto page = Ask<protocol::MallDataResp>(peer, protocol::MallRequest, request);
        if (!page) {
            return false;
        }
        std::vector<std::int32_t> others;
        for (const auto& entry : page->datas()) {
            pbcomm::MallDataItem item;
            if (item.ParseFromString(entry.data()) && item.seller() != playing->Name) {
                others.push_back(entry.id());
            }
        }
        if (others.empty()) {
            return true;
        }
        protocol::ReqMallBuy buy;
        buy.set_id(others[static_cast<std::size_t>(Roll(static_cast<int>(others.size())))]);
        buy.set_type(protocol::Player);
        const auto reply = Ask<protocol::MallBuyResp>(peer, protocol::MallBuy, buy);
        sales.Bought += reply && reply->err() == protocol::EErrorNone;
        return reply.has_value();
    }

    std::uint16_t port;
    const std::vector<Account>& accounts;
    const Account* playing = nullptr;
    std::mt19937 random;
};

std::int64_t Scalar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::int64_t value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

class ConservationTest : public ServerFixture {};

TEST_F(ConservationTest, GoldAndPropsAreConservedWhileLoginsRaceAndPlayersTrade) {
    settings.AssetsDir = Assets();
    settings.RoomClock = [] { return 0.0; };  // needs and creatures stand still: only trade moves props
    std::vector<Account> accounts;
    {
        auto store = OpenStore();
        for (int i = 0; i < Accounts; ++i) {
            PlayerRecord player;
            player.Name = "商人" + std::to_string(i);
            player.Gold = Granted;
            player.Gem = Granted;
            player.CurBlood = player.Hunger = player.Thirst = 100;
            player.BagData = PlayerBag().Write();
            const auto registered = store->Register(player, {});
            ASSERT_TRUE(registered.Ok);
            accounts.push_back({player.Name, registered.Ok->Cookie});
        }
    }
    LogCapture log;
    StartServer();
    const int rounds = Rounds();
    std::vector<std::unique_ptr<Trader>> traders;
    for (int i = 0; i < Threads; ++i) {
        traders.push_back(
            std::make_unique<Trader>(Server().TcpPort(), accounts, 1234u + static_cast<unsigned>(i)));
    }
    {
        std::vector<std::jthread> threads;
        const int each = (rounds + static_cast<int>(traders.size()) - 1) / static_cast<int>(traders.size());
        for (auto& trader : traders) {
            threads.emplace_back([&trader, each] { trader->Play(each); });
        }
    }
    StopServer();  // every record in play is saved on the way out

    Sales seen;
    for (const auto& trader : traders) {
        seen.Berries += trader->sales.Berries;
        seen.LostBerries += trader->sales.LostBerries;
        seen.Spears += trader->sales.Spears;
        seen.LostSpears += trader->sales.LostSpears;
        seen.Listed += trader->sales.Listed;
        seen.Bought += trader->sales.Bought;
        seen.TakenOver += trader->sales.TakenOver;
    }
    std::cout << "rounds " << rounds << ": " << seen.Berries << " berry and " << seen.Spears
              << " spear purchases answered, " << seen.LostBerries + seen.LostSpears
              << " lost with their connection, " << seen.Listed << " listings, " << seen.Bought << " bought, "
              << seen.TakenOver << " rounds ended by a takeover\n";
    EXPECT_GT(seen.TakenOver, 0) << "the accounts were taken over from each other";
    EXPECT_GT(seen.Bought, 0) << "players bought from each other";

    std::int64_t bagBerries = 0, bagSpears = 0;
    {
        auto store = OpenStore();
        for (std::int64_t id = 1; id <= Accounts; ++id) {
            const auto player = store->FindById(id);
            ASSERT_TRUE(player);
            PlayerBag bag;
            ASSERT_TRUE(bag.Read(player->BagData));
            bagBerries += bag.Count(Berry);
            bagSpears += bag.Count(Spear);
        }
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(settings.DatabasePath.c_str(), &db), SQLITE_OK);
    const std::int64_t gold = Scalar(db, "SELECT SUM(gold) FROM players");
    const std::int64_t gems = Scalar(db, "SELECT SUM(gem) FROM players");
    const auto onSale = [&](int prop) {
        return Scalar(db, "SELECT COALESCE(SUM(count), 0) FROM goods WHERE sold = 0 AND prop = " +
                              std::to_string(prop));
    };
    const std::int64_t berries = bagBerries + onSale(Berry);
    const std::int64_t spears = bagSpears + onSale(Spear);
    const std::int64_t sold = Scalar(db, "SELECT COUNT(*) FROM goods WHERE sold = 1");
    const std::int64_t paid = Scalar(db, "SELECT COALESCE(SUM(price), 0) FROM goods WHERE sold = 1");
    const std::int64_t mails = Scalar(db, "SELECT COUNT(*) FROM mails");
    const std::int64_t earned = Scalar(db, "SELECT COALESCE(SUM(earn), 0) FROM mails");
    sqlite3_close(db);

    const std::int64_t granted = std::int64_t{Granted} * Accounts;
    EXPECT_EQ(gold + berries, granted) << "a berry is a gold's worth: none made, none lost";
    EXPECT_EQ((granted - gold) % 5, 0);
    const std::int64_t berrySales = (granted - gold) / 5;
    EXPECT_GE(berrySales, seen.Berries) << "every answered purchase is kept";
    EXPECT_LE(berrySales, seen.Berries + seen.LostBerries) << "nothing was sold unasked";
    EXPECT_EQ((granted - gems) % 2, 0);
    const std::int64_t spearSales = (granted - gems) / 2;
    EXPECT_EQ(spears, 3 * spearSales) << "three spears for every two gems spent";
    EXPECT_GE(spearSales, seen.Spears);
    EXPECT_LE(spearSales, seen.Spears + seen.LostSpears);
    EXPECT_GE(sold, seen.Bought);
    EXPECT_EQ(mails, sold) << "one mail per sale";
    EXPECT_EQ(earned, paid) << "the sellers earned what the buyers paid";
    EXPECT_FALSE(log.Contains("is refused")) << "no save was ever stale";
    EXPECT_FALSE(log.Contains("could not be")) << "no write failed";
}

}  // namespace
}  // namespace sw::test
