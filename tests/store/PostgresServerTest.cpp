// The whole server on a PostgreSQL database: accounts, mails and rooms survive a restart, and two
// servers on one database (two shards) share the accounts: a player registered on one logs in on
// the other with the same cookie.
#include "tests/server/ServerFixture.h"
#include "tests/store/TestPostgres.h"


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

}  // namespace
}  // namespace sw::test
