// The whole server on a PostgreSQL database: accounts, mails and rooms survive a restart, two
// servers on one database (two shards) share the accounts (a player registered on one logs in on
// the other with the same cookie), and the database going away under play fails what needed it
// while the server plays on and loses nothing it acknowledged.
#include "tests/server/ServerFixture.h"
#include "tests/store/TestPostgres.h"

#include "platform/core/Log.h"
#include "server/ServerTables.h"
#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include <pqxx/pqxx>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace sw::test {
namespace {

class PostgresServerTest : public ServerFixture {
protected:
    void SetUp() override { settings.DatabaseUrl = TestPostgres::Shared().NewDatabase(); }
};

TEST_F(PostgresServerTest, APlayerLogsInAfterARestartWithItsRoomAndMail) {
    StartServer();
    std::string cookie;
    std::int64_t id = 0;
    {
        auto peer = Player("老玩家", &cookie);
        ASSERT_EQ(Enter(*peer, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
        auto store = OpenStore();
        ASSERT_TRUE(store);
        const auto stored = store->FindByCookie(cookie);
        ASSERT_TRUE(stored);
        id = stored->Id;
    }
    StopServer();
    EXPECT_FALSE(std::filesystem::exists(settings.DatabasePath)) << "no SQLite file beside it";
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->AddMail(id, 7, 30));
    }
    StartServer();
    auto peer = Connect();
    const auto login = Login(*peer, cookie);
    ASSERT_TRUE(login.state());
    EXPECT_EQ(login.roleinfo().playername(), "老玩家");
    EXPECT_EQ(login.roleinfo().spaceid(), 9);
    ASSERT_EQ(login.mails_size(), 1);
    gatemsg::GoldTransactionMsg sale;
    ASSERT_TRUE(sale.ParseFromString(login.mails(0).content()));
    EXPECT_EQ(sale.earn(), 30);
    EXPECT_EQ(Register(*peer, "老玩家").error(), gatemsg::UnkonwErr) << "the name stays taken";
}

TEST_F(PostgresServerTest, TwoServersOnOneDatabaseShareTheAccounts) {
    StartServer();
    ServerSettings otherSettings = settings;
    otherSettings.Rooms = {{15, pbcomm::GTMelee, 0}};  // each shard serves rooms of its own
    LocalServer other(otherSettings);
    ASSERT_TRUE(other.Start());
    std::string cookie;
    Player("两边", &cookie);

    TestPeer peer(other.TcpPort());
    ASSERT_TRUE(peer.IsConnected());
    gatemsg::RequestCheckVersion check;
    check.set_version(clientVersion);
    peer.Send(protocol::CheckVersion, check);
    ASSERT_TRUE(peer.ReceiveCmd(protocol::CheckVersion));
    const auto login = Login(peer, cookie);
    ASSERT_TRUE(login.state());
    EXPECT_EQ(login.roleinfo().playername(), "两边");
    EXPECT_EQ(Register(peer, "两边").error(), gatemsg::UnkonwErr) << "registered on the other server";
}

// The database away for a while under play (its connections ended, new ones refused), then back:
// the purchases made meanwhile are refused, none is acknowledged and then lost; the player's
// connection stays; once the database is back the server connects again by itself (after its
// back-off) and the next purchases go through; everything acknowledged is in the stored record.
TEST_F(PostgresServerTest, TheDatabaseAwayRefusesWhatNeedsItAndTheServerPlaysOnLosingNothing) {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    settings.AssetsDir = assets ? assets : SHOREWILD_DEFAULT_ASSETS;
    settings.RoomClock = [] { return 0.0; };  // the room stands still: nothing but the purchases
    constexpr int Knife = 3;
    constexpr int KnifeOfTheSystem = 3;  // the system market's id of the knife
    const int price = WorldTables::Load(settings.AssetsDir).MallItem(KnifeOfTheSystem)->data().price();
    const int gold = ServerTables::Load(settings.AssetsDir).Global.initgold();
    ASSERT_GE(gold / price, 4) << "the tables let a new player buy a few knives";
    StartServer();
    std::string cookie;
    auto peer = Player("断线", &cookie);
    ASSERT_EQ(Enter(*peer, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
    peer->SendEmpty(protocol::ReqGameData);
    ASSERT_TRUE(peer->ReceiveCmd(protocol::ReqGameData));
    const auto buy = [&peer] {
        protocol::ReqMallBuy request;
        request.set_id(KnifeOfTheSystem);
        request.set_type(protocol::System);
        peer->Send(protocol::MallBuy, request);
        const auto reply = peer->ReceiveCmd(protocol::MallBuy);
        EXPECT_TRUE(reply) << "every purchase is answered";
        return reply && reply->As<protocol::MallBuyResp>().err() == protocol::EErrorNone;
    };
    int acknowledged = buy() ? 1 : 0;
    ASSERT_EQ(acknowledged, 1);

    const std::string name = settings.DatabaseUrl.substr(settings.DatabaseUrl.rfind('/') + 1);
    pqxx::connection admin(TestPostgres::Shared().AdminUri());
    const auto away = [&admin, &name](bool gone) {
        pqxx::nontransaction sql(admin);
        sql.exec("ALTER DATABASE " + sql.quote_name(name) + " ALLOW_CONNECTIONS " + (gone ? "false" : "true"));
        if (gone) {
            sql.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", name);
        }
    };
    LogCapture log;
    away(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(buy()) << "purchase " << i << " while the database is away is refused";
    }
    away(false);
    bool through = false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !through && std::chrono::steady_clock::now() < deadline;) {
        through = buy();
        if (!through) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(through) << "the server connected again by itself";
    ++acknowledged;
    acknowledged += buy() ? 1 : 0;
    EXPECT_TRUE(log.Contains("account database (postgresql) connection lost"));
    EXPECT_TRUE(log.Contains("account database (postgresql) connected again"));

    peer.reset();
    StopServer();
    StartServer();
    auto again = Connect();
    const auto login = Login(*again, cookie);
    ASSERT_TRUE(login.state());
    PlayerBag bag;
    ASSERT_TRUE(bag.Read(login.roleinfo().bagdata()));
    EXPECT_EQ(bag.Count(Knife), acknowledged) << "each acknowledged purchase, and no other";
    EXPECT_EQ(login.roleinfo().gold(), gold - acknowledged * price);
}

}  // namespace
}  // namespace sw::test
