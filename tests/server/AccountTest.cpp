// Registration, login by cookie with the sold-goods mails, one connection per account, and
// records that survive a restart of the server; the store's row versions and its migration.
#include "tests/server/ServerFixture.h"

#include "platform/core/Log.h"

#include "PbCfg.pb.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace sw::test {
namespace {

class AccountTest : public ServerFixture {
protected:
    void SetUp() override { StartServer(); }
};

// The cases share one server and run in order, which the repeated "ab" relies on. Length counts
// characters, not bytes: eight Chinese characters, 24 bytes in UTF-8, are accepted, while nine
// ASCII letters are refused. At the lower end "x" fails and "ab" passes.
TEST_F(AccountTest, RegistrationChecksNameLengthAndUniqueness) {
    auto peer = Connect();
    const struct {
        std::string Name;
        bool Accepted;
    } cases[] = {
        {"ab", true},
        {"八个汉字八个汉字", true},
        {"九个汉字九个汉字九", false},
        {"x", false},
        {"", false},
        {"abcdefghi", false},
        {"ab", false},  // taken by the first case
        {"AB", true},   // names are compared exactly
    };
    for (const auto& c : cases) {
        const auto reply = Register(*peer, c.Name);
        if (c.Accepted) {
            EXPECT_EQ(reply.error(), gatemsg::NonErr) << c.Name;
            // regex_match covers the whole string, so the cookie must be exactly 32 lowercase hex
            // digits.
            EXPECT_TRUE(std::regex_match(reply.cookie(), std::regex("[0-9a-f]{32}"))) << c.Name;
        } else {
            EXPECT_EQ(reply.error(), gatemsg::UnkonwErr) << c.Name;
            EXPECT_TRUE(reply.cookie().empty()) << c.Name;
        }
    }
}

TEST_F(AccountTest, LoginByCookieReturnsTheRecordAndTheMailsOnce) {
    auto peer = Connect();
    const auto registered = Register(*peer, "小明");
    ASSERT_EQ(registered.error(), gatemsg::NonErr);
    // A second registration on the same connection makes another account with a cookie of its own.
    EXPECT_NE(Register(*peer, "小红").cookie(), registered.cookie());

    // Arrange a bag and three sales through a second handle on the database.
    auto store = OpenStore();
    auto record = store->FindByCookie(registered.cookie());
    ASSERT_TRUE(record);
    pbcfg::Bag bag;
    (*bag.mutable_list())[3].set_type(3);
    (*bag.mutable_list())[3].set_count(4);
    // The bag is stored as serialized protobuf bytes, and the login reply hands it back in the
    // same form, to be parsed again below.
    record->BagData = bag.SerializeAsString();
    record->Gold = 321;
    ASSERT_TRUE(store->SavePlayer(*record));
    // Prop 7 is sold twice, so the check below shows that sales are neither merged by prop nor
    // reordered: 30, 5 and 12 come back as three mails in the order they were added.
    for (const auto& [prop, earn] : {std::pair{7, 30}, {2, 5}, {7, 12}}) {
        ASSERT_TRUE(store->AddMail(record->Id, prop, earn));
    }

    const auto login = Login(*peer, registered.cookie());
    ASSERT_TRUE(login.state());
    const auto& role = login.roleinfo();
    EXPECT_EQ(role.playername(), "小明");
    EXPECT_EQ(role.gold(), 321);
    // Gems were not touched in the record, so the amount given at registration must have survived
    // SavePlayer.
    EXPECT_EQ(role.gem(), settings.InitialGems);
    EXPECT_EQ(role.spaceid(), 0);
    EXPECT_FLOAT_EQ(role.onlinetime(), 0);
    EXPECT_GT(role.curblood(), 0);
    EXPECT_GT(role.hunger(), 0);
    EXPECT_GT(role.thirst(), 0);
    pbcfg::Bag received;
    ASSERT_TRUE(received.ParseFromString(role.bagdata()));
    ASSERT_EQ(received.list().count(3), 1u);
    EXPECT_EQ(received.list().at(3).count(), 4);

    ASSERT_EQ(login.mails_size(), 3);
    const std::pair<int, int> expected[] = {{7, 30}, {2, 5}, {7, 12}};
    for (int i = 0; i < 3; ++i) {
        gatemsg::GoldTransactionMsg sale;
        ASSERT_TRUE(sale.ParseFromString(login.mails(i).content()));
        EXPECT_EQ(sale.prop(), expected[i].first);
        EXPECT_EQ(sale.earn(), expected[i].second);
    }

    auto again = Connect();
    EXPECT_EQ(Login(*again, registered.cookie()).mails_size(), 0) << "mails are delivered once";
}

TEST_F(AccountTest, UnknownCookiesAreRefused) {
    auto peer = Connect();
    const std::string registered = Register(*peer, "real").cookie();
    std::string tampered = registered;
    // Picks a letter that differs from the present one, so the cookie really changes whatever it
    // starts with.
    tampered[0] = tampered[0] == 'a' ? 'b' : 'a';
    // Besides an empty and an unissued cookie, the list tries near misses: one character changed,
    // and the real cookie with one more at its end, which a prefix comparison would let through.
    for (const std::string& cookie : {std::string(), std::string("0123456789abcdef0123456789abcdef"),
                                      tampered, registered + "0", std::string(2000, 'z')}) {
        EXPECT_FALSE(Login(*peer, cookie).state()) << cookie.size();
    }
    // The lobby answers after a login, so an empty Barrier shows that none of the refused attempts
    // logged this connection in.
    peer->SendEmpty(protocol::ReqRoomInfos);
    EXPECT_TRUE(peer->Barrier().empty()) << "a refused login leaves the connection logged out";
}

TEST_F(AccountTest, CookiesNeverReachTheLogOrTheDatabaseFile) {
    // Has to exist before the player registers, or the lines of registration and login would be
    // missed.
    LogCapture log;
    std::string cookie;
    auto peer = Player("secret", &cookie);
    // Searching for an empty string succeeds at position 0, which would make each check below fail
    // for the wrong reason.
    ASSERT_FALSE(cookie.empty());
    // Proves that the capture works; without it an empty log would pass the search for the cookie.
    EXPECT_TRUE(log.Contains("server: registered secret"));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.Text.find(cookie), std::string::npos) << line.Text;
    }
    StopServer();
    // The "-wal" file is SQLite's write-ahead log, where recent rows can sit before they reach the
    // main file. If it is gone after the stop, the stream reads as empty and the check passes.
    for (const char* suffix : {"", "-wal"}) {
        std::ifstream file(settings.DatabasePath.string() + suffix, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(bytes.find(cookie), std::string::npos) << suffix;
    }
}

TEST_F(AccountTest, ANewLoginClosesTheOlderConnectionOfTheSameAccount) {
    std::string cookie;
    auto first = Player("twice", &cookie);
    // Being in room 5 gives the older connection something to leave; otherwise the counts below
    // would be zero anyway.
    ASSERT_EQ(Enter(*first, 5, roommsg::Normal).errorcode(), roommsg::NonErr);

    auto second = Connect();
    ASSERT_TRUE(Login(*second, cookie).state());
    // Waiting for the close comes before the room list is requested, so the list is not asked for
    // while the older connection is still up.
    EXPECT_TRUE(first->WaitClosed());

    // The older connection left its room.
    second->SendEmpty(protocol::ReqRoomInfos);
    const auto list = second->ReceiveCmd(protocol::ReqRoomInfos);
    ASSERT_TRUE(list);
    const auto info = list->As<roommsg::LobbyInfo>();
    // This account is the sole player on the server, so every room must be empty, not just room 5.
    for (const auto& room : info.rooms()) {
        EXPECT_EQ(room.rolecount(), 0) << room.id();
    }
}

TEST_F(AccountTest, RecordsSurviveARestartOfTheServer) {
    std::string cookie;
    {
        auto peer = Player("老玩家", &cookie);
        // Entering room 9 changes the record after registration, so the spaceid read after the
        // restart shows that later changes are kept too.
        ASSERT_EQ(Enter(*peer, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
    }
    // The block above has already destroyed the peer, so the player's connection is gone before
    // the server stops.
    StopServer();
    StartServer();

    auto peer = Connect();
    const auto login = Login(*peer, cookie);
    ASSERT_TRUE(login.state());
    EXPECT_EQ(login.roleinfo().playername(), "老玩家");
    EXPECT_EQ(login.roleinfo().spaceid(), 9);
    // Uniqueness is checked against the stored records, not just against names registered since
    // the start.
    EXPECT_EQ(Register(*peer, "老玩家").error(), gatemsg::UnkonwErr) << "the name stays taken";
}

// The store on its own, without a server: the version every player row carries, and a file
// written before the version existed.
class AccountStoreTest : public ServerFixture {
protected:
    PlayerRecord Registered(AccountStore& store, const std::string& name) {
        PlayerRecord initial;
        initial.Name = name;
        initial.Gold = 50;
        initial.CurBlood = 100;
        auto registered = store.Register(initial, {"id", "name", "model"});
        EXPECT_TRUE(registered.Ok);
        return registered.Ok ? registered.Ok->Player : PlayerRecord{};
    }
};

TEST_F(AccountStoreTest, EveryWriteRaisesTheVersionAndAStaleSaveIsRefusedAndLogged) {
    auto store = OpenStore();
    const PlayerRecord seller = Registered(*store, "卖家");
    const PlayerRecord buyer = Registered(*store, "买家");
    EXPECT_EQ(seller.Version, 0);

    PlayerRecord first = *store->FindById(buyer.Id);
    PlayerRecord second = first;
    first.Gold = 70;
    ASSERT_TRUE(store->SavePlayer(first));
    EXPECT_EQ(store->FindById(buyer.Id)->Version, 1);
    {
        LogCapture log;
        second.Gold = 999;
        EXPECT_FALSE(store->SavePlayer(second)) << "made from version 0, the row is at 1";
        EXPECT_TRUE(log.Contains("server: a stale save of player " + std::to_string(buyer.Id) +
                                 " is refused: it was made from version 0, the stored row is at version 1"));
    }
    EXPECT_EQ(store->FindById(buyer.Id)->Gold, 70) << "the stale save changed nothing";

    // Publishing and buying version the records they write; the seller's credit, written in
    // SQL, raises the seller's version too, so a save made before it cannot undo it.
    PlayerRecord sellerBefore = *store->FindById(seller.Id);
    const auto goods = store->PublishGoods(sellerBefore, 7, 2, 30, "");
    ASSERT_TRUE(goods);
    ++sellerBefore.Version;
    PlayerRecord buying = *store->FindById(buyer.Id);
    buying.Gold -= 30;
    PlayerRecord staleBuyer = buying;
    --staleBuyer.Version;
    EXPECT_FALSE(store->CompletePurchase(*goods, staleBuyer, seller.Id, 7, 30))
        << "a stale buyer buys nothing";
    EXPECT_EQ(store->UnsoldGoods().size(), 1u);
    ASSERT_TRUE(store->CompletePurchase(*goods, buying, seller.Id, 7, 30));
    EXPECT_EQ(store->FindById(buyer.Id)->Version, buying.Version + 1);
    const PlayerRecord sellerAfter = *store->FindById(seller.Id);
    EXPECT_EQ(sellerAfter.Version, sellerBefore.Version + 1);
    EXPECT_EQ(sellerAfter.Gold, 50 + 30);
    sellerBefore.Gold = 0;
    EXPECT_FALSE(store->SavePlayer(sellerBefore)) << "made before the credit";
    EXPECT_EQ(store->FindById(seller.Id)->Gold, 80);
}

TEST_F(AccountStoreTest, AFileOfTheFirstFormatOpensKeepsItsPlayersAndIsMigratedOnce) {
    {
        // The players table as servers before the row version wrote it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(settings.DatabasePath.c_str(), &db), SQLITE_OK);
        const char* old = R"sql(
            PRAGMA journal_mode=WAL;
            CREATE TABLE players (
                id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, cookie_hash BLOB NOT NULL UNIQUE,
                device_id TEXT NOT NULL, device_name TEXT NOT NULL, device_model TEXT NOT NULL,
                gold INTEGER NOT NULL, gem INTEGER NOT NULL, online_time REAL NOT NULL,
                cur_blood REAL NOT NULL, space_id INTEGER NOT NULL, hunger REAL NOT NULL,
                thirst REAL NOT NULL, bag BLOB NOT NULL,
                created_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')));
            INSERT INTO players (name, cookie_hash, device_id, device_name, device_model, gold, gem,
                                 online_time, cur_blood, space_id, hunger, thirst, bag)
            VALUES ('老人', x'00', 'd', 'n', 'm', 123, 4, 56.5, 80, 5, 30, 40, x'');
        )sql";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    for (int open = 0; open < 2; ++open) {
        auto store = OpenStore();
        ASSERT_TRUE(store) << "open " << open;
        const auto player = store->FindById(1);
        ASSERT_TRUE(player) << "open " << open;
        EXPECT_EQ(player->Name, "老人");
        EXPECT_EQ(player->Gold, 123);
        EXPECT_EQ(player->SpaceID, 5);
        EXPECT_FLOAT_EQ(player->OnlineTime, 56.5f);
        EXPECT_EQ(player->Version, open) << "the first open's save raised it";
        EXPECT_TRUE(store->SavePlayer(*player));
        EXPECT_TRUE(Registered(*store, "新人" + std::to_string(open)).Id > 1);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(settings.DatabasePath.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(query, 0), 1);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

}  // namespace
}  // namespace sw::test
