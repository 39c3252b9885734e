// The account store's rules, run against both back ends (SQLite in a temporary file, PostgreSQL
// in a database of the test's own): registration and lookups, byte-exact values, row versions,
// mails, the market's transactions, group commit, a newer schema refused, and two stores (two
// server processes) racing for the same goods.
#include "tests/store/TestPostgres.h"

#include "platform/core/Log.h"
#include "server/AccountStore.h"
#include "server/PostgresAccountStore.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace sw::test {
namespace {

enum class EBackend { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<EBackend> {
protected:
    void SetUp() override {
        if (GetParam() == EBackend::Postgres) {
            uri = TestPostgres::Shared().NewDatabase();
        } else {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = info->name();
            std::replace(name.begin(), name.end(), '/', '-');
            dir = std::filesystem::temp_directory_path() /
                  ("shorewild-store-" + name + "-" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
    }
    void TearDown() override {
        if (!dir.empty()) {
            std::filesystem::remove_all(dir);
        }
    }

    // A store on the test's database; each call is another connection (another process).
    std::unique_ptr<AccountStore> Open() {
        return GetParam() == EBackend::Postgres ? AccountStore::OpenPostgres(uri)
                                                : AccountStore::Open(dir / "accounts.db");
    }

    // Writes the schema number straight into the database, as a newer server would have left it.
    void SetSchema(int version) {
        if (GetParam() == EBackend::Postgres) {
            pqxx::connection db(uri);
            pqxx::nontransaction sql(db);
            sql.exec_params("UPDATE schema_version SET version = $1", version);
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "accounts.db").c_str(), &db), SQLITE_OK);
        const std::string pragma = "PRAGMA user_version = " + std::to_string(version);
        EXPECT_EQ(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    PlayerRecord Registered(AccountStore& store, const std::string& name, std::int32_t gold = 50) {
        PlayerRecord initial;
        initial.Name = name;
        initial.Gold = gold;
        initial.CurBlood = 100;
        auto registered = store.Register(initial, {"id", "name", "model"});
        EXPECT_TRUE(registered.Ok) << name;
        return registered.Ok ? registered.Ok->Player : PlayerRecord{};
    }

    std::filesystem::path dir;
    std::string uri;
};

TEST_P(StoreTest, RegistersAndFindsPlayersWithEveryValueAsWritten) {
    auto store = Open();
    ASSERT_TRUE(store);
    PlayerRecord initial;
    initial.Name = "老玩家";
    initial.Gold = 123;
    initial.Gem = 4;
    initial.OnlineTime = 56.5f;
    initial.CurBlood = 80.25f;
    initial.SpaceID = 9;
    initial.Hunger = 30.125f;
    initial.Thirst = 1.0f / 3.0f;
    initial.BagData = std::string("\x00\x01\xff bag \x00", 9);  // bytes, NULs and all
    const DeviceInfo device{std::string("dev\xff\x00id", 7), "名字", "model"};
    const auto registered = store->Register(initial, device);
    ASSERT_TRUE(registered.Ok);
    EXPECT_EQ(registered.Ok->Cookie.size(), 32u);
    EXPECT_GT(registered.Ok->Player.Id, 0);

    auto other = Open();  // another connection sees it once committed
    ASSERT_TRUE(other);
    for (const auto& found : {other->FindByCookie(registered.Ok->Cookie), other->FindById(registered.Ok->Player.Id)}) {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Id, registered.Ok->Player.Id);
        EXPECT_EQ(found->Name, "老玩家");
        EXPECT_EQ(found->Gold, 123);
        EXPECT_EQ(found->Gem, 4);
        EXPECT_EQ(found->OnlineTime, 56.5f);
        EXPECT_EQ(found->CurBlood, 80.25f);
        EXPECT_EQ(found->SpaceID, 9);
        EXPECT_EQ(found->Hunger, 30.125f);
        EXPECT_EQ(found->Thirst, 1.0f / 3.0f) << "a float survives the round trip exactly";
        EXPECT_EQ(found->BagData, initial.BagData);
        EXPECT_EQ(found->Version, 0);
    }
    EXPECT_FALSE(other->FindByCookie(AccountStore::NewCookie()));
    EXPECT_FALSE(other->FindByCookie(""));
    EXPECT_FALSE(other->FindById(registered.Ok->Player.Id + 1000));
}

TEST_P(StoreTest, NamesAreUniqueComparedByteForByte) {
    auto store = Open();
    ASSERT_TRUE(store);
    const struct {
        std::string Name;
        bool Accepted;
    } cases[] = {
        {"ab", true},
        {"ab", false},
        {"AB", true},                        // no case folding
        {"ab ", true},                       // no trimming
        {"e\xcc\x81", true},                 // e and a combining accent
        {"\xc3\xa9", true},                  // the same letter composed: other bytes, another name
        {std::string("a\x00z", 3), true},    // a NUL inside is kept, not an end
        {std::string("a\x00z", 3), false},
    };
    for (const auto& c : cases) {
        PlayerRecord initial;
        initial.Name = c.Name;
        const auto result = store->Register(initial, {});
        EXPECT_EQ(result.Ok.has_value(), c.Accepted) << "name of " << c.Name.size() << " bytes";
        if (!c.Accepted) {
            EXPECT_EQ(result.Error, ERegisterError::NameTaken);
        } else if (result.Ok) {
            EXPECT_EQ(store->FindById(result.Ok->Player.Id)->Name, c.Name);
        }
    }
}

TEST_P(StoreTest, EveryWriteRaisesTheVersionAndAStaleSaveIsRefusedAndLogged) {
    auto store = Open();
    ASSERT_TRUE(store);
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
    PlayerRecord unknown = first;
    unknown.Id = buyer.Id + 1000;
    EXPECT_FALSE(store->SavePlayer(unknown));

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
    EXPECT_FALSE(store->CompletePurchase(*goods, staleBuyer, seller.Id, 7, 30)) << "a stale buyer buys nothing";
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

TEST_P(StoreTest, MailsWaitUntilDeliveredAndOnlyTheirOwnersAreMarked) {
    auto store = Open();
    ASSERT_TRUE(store);
    const PlayerRecord one = Registered(*store, "一");
    const PlayerRecord two = Registered(*store, "二");
    ASSERT_TRUE(store->AddMail(one.Id, 7, 30));
    ASSERT_TRUE(store->AddMail(one.Id, 8, 40));
    ASSERT_TRUE(store->AddMail(two.Id, 9, 50));
    EXPECT_FALSE(store->AddMail(two.Id + 1000, 9, 50)) << "no mail to a player who does not exist";

    const auto pending = store->PendingMails(one.Id);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Prop, 7) << "oldest first";
    EXPECT_EQ(pending[0].Earn, 30);
    EXPECT_EQ(pending[1].Prop, 8);
    const auto others = store->PendingMails(two.Id);
    ASSERT_EQ(others.size(), 1u);

    // Player two names one's first mail and its own: only its own is marked.
    ASSERT_TRUE(store->MarkDelivered(two.Id, {pending[0].Id, others[0].Id}));
    EXPECT_EQ(store->PendingMails(one.Id).size(), 2u);
    EXPECT_TRUE(store->PendingMails(two.Id).empty());
    ASSERT_TRUE(store->MarkDelivered(one.Id, {pending[0].Id}));
    ASSERT_EQ(store->PendingMails(one.Id).size(), 1u);
    EXPECT_EQ(store->PendingMails(one.Id)[0].Prop, 8);
    EXPECT_TRUE(store->MarkDelivered(one.Id, {}));
}

TEST_P(StoreTest, APurchaseIsAllOrNothing) {
    auto store = Open();
    ASSERT_TRUE(store);
    const PlayerRecord seller = Registered(*store, "卖家", 2147483647 - 10);
    const PlayerRecord buyer = Registered(*store, "买家", 100);
    const std::string content("\x08\x07\x10\x02\x00", 5);
    PlayerRecord publishing = *store->FindById(seller.Id);
    const auto cheap = store->PublishGoods(publishing, 7, 2, 10, content);
    ASSERT_TRUE(cheap);
    ++publishing.Version;
    const auto dear = store->PublishGoods(publishing, 8, 1, 11, "");
    ASSERT_TRUE(dear);
    ++publishing.Version;
    EXPECT_FALSE(store->PublishGoods(publishing, 9, 0, 5, "")) << "a count must be positive";
    EXPECT_FALSE(store->PublishGoods(publishing, 9, 1, 0, "")) << "a price must be positive";
    EXPECT_EQ(store->FindById(seller.Id)->Version, publishing.Version) << "a refused listing wrote nothing";

    auto goods = store->UnsoldGoods();
    ASSERT_EQ(goods.size(), 2u);
    EXPECT_EQ(goods[0].Id, *cheap) << "in the order published";
    EXPECT_EQ(goods[0].SellerId, seller.Id);
    EXPECT_EQ(goods[0].SellerName, "卖家");
    EXPECT_EQ(goods[0].Prop, 7);
    EXPECT_EQ(goods[0].Count, 2);
    EXPECT_EQ(goods[0].Price, 10);
    EXPECT_EQ(goods[0].Content, content);

    // The seller's gold would pass int32 with the dearer lot: the whole purchase is refused.
    PlayerRecord buying = *store->FindById(buyer.Id);
    buying.Gold -= 11;
    EXPECT_FALSE(store->CompletePurchase(*dear, buying, seller.Id, 8, 11));
    EXPECT_EQ(store->UnsoldGoods().size(), 2u) << "the goods are still for sale";
    EXPECT_EQ(store->FindById(buyer.Id)->Gold, 100) << "the buyer did not pay";
    EXPECT_TRUE(store->PendingMails(seller.Id).empty()) << "no sale, no mail";

    EXPECT_FALSE(store->CompletePurchase(*cheap, buying, buyer.Id, 7, 10)) << "the goods are not the buyer's";
    buying.Gold = 90;
    ASSERT_TRUE(store->CompletePurchase(*cheap, buying, seller.Id, 7, 10));
    EXPECT_EQ(store->FindById(seller.Id)->Gold, 2147483647);
    ++buying.Version;
    EXPECT_FALSE(store->CompletePurchase(*cheap, buying, seller.Id, 7, 10)) << "sold once only";
    EXPECT_EQ(store->FindById(buyer.Id)->Gold, 90);
    ASSERT_EQ(store->UnsoldGoods().size(), 1u);
    EXPECT_EQ(store->UnsoldGoods()[0].Id, *dear);
    const auto mails = store->PendingMails(seller.Id);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].Prop, 7);
    EXPECT_EQ(mails[0].Earn, 10);
}

TEST_P(StoreTest, ABatchCommitsTogetherAndAFailedWriteInItRollsBackAlone) {
    auto store = Open();
    ASSERT_TRUE(store);
    const PlayerRecord one = Registered(*store, "一");
    PlayerRecord saved = *store->FindById(one.Id);
    PlayerRecord stale = saved;
    --stale.Version;

    ASSERT_TRUE(store->BeginBatch());
    saved.Gold = 77;
    EXPECT_TRUE(store->SavePlayer(saved));
    stale.Gold = 1;
    EXPECT_FALSE(store->SavePlayer(stale));
    EXPECT_TRUE(store->AddMail(one.Id, 3, 4));
    EXPECT_FALSE(store->AddMail(one.Id + 1000, 3, 4)) << "a mail to no one fails alone";
    PlayerRecord second;
    second.Name = "二";
    const auto registered = store->Register(second, {});
    EXPECT_TRUE(registered.Ok);
    EXPECT_EQ(store->Register(second, {}).Error, ERegisterError::NameTaken);
    ASSERT_TRUE(store->CommitBatch());

    auto other = Open();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->FindById(one.Id)->Gold, 77);
    EXPECT_EQ(other->FindById(one.Id)->Version, 1);
    EXPECT_EQ(other->PendingMails(one.Id).size(), 1u);
    ASSERT_TRUE(registered.Ok);
    EXPECT_TRUE(other->FindByCookie(registered.Ok->Cookie));
    EXPECT_FALSE(store->CommitBatch()) << "no batch is open";
}

TEST_P(StoreTest, ADatabaseOfANewerSchemaIsRefusedAndLeftAlone) {
    {
        auto store = Open();
        ASSERT_TRUE(store);
        Registered(*store, "老人");
    }
    SetSchema(99);
    {
        LogCapture log;
        EXPECT_FALSE(Open());
        EXPECT_TRUE(log.Contains("is newer than this server's")) << "says why";
        EXPECT_TRUE(log.Contains("99"));
    }
    SetSchema(GetParam() == EBackend::Postgres ? PostgresAccountStore::LatestSchema() : 1);
    auto store = Open();
    ASSERT_TRUE(store) << "nothing was changed or moved aside";
    EXPECT_TRUE(store->FindById(1));
}

// Two stores (two shards) race to buy each of a run of single offers: each is sold exactly once,
// the buyers' gold and the seller's stay conserved, and the winner's bag is the only one
// written.
TEST_P(StoreTest, TwoStoresRacingForOneOfferSellItOnce) {
    auto setup = Open();
    ASSERT_TRUE(setup);
    constexpr int Offers = 40;
    constexpr std::int32_t Price = 5;
    PlayerRecord seller = Registered(*setup, "卖家", 0);
    const PlayerRecord buyers[2] = {Registered(*setup, "甲", 1000), Registered(*setup, "乙", 1000)};
    std::vector<std::int64_t> offers;
    for (int i = 0; i < Offers; ++i) {
        const auto id = setup->PublishGoods(seller, 7, 1, Price, "");
        ASSERT_TRUE(id);
        ++seller.Version;
        offers.push_back(*id);
    }
    std::atomic<int> ready{0};
    int bought[2] = {0, 0};
    const auto race = [&](int me) {
        auto store = Open();
        if (!store) {
            return;
        }
        ++ready;
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (const std::int64_t offer : offers) {
            // The buyer's record as it is now; a version moved on by the other's write only
            // ever follows a win of this buyer, so it is this buyer's own latest.
            PlayerRecord buyer = *store->FindById(buyers[me].Id);
            buyer.Gold -= Price;
            buyer.BagData += 'x';
            if (store->CompletePurchase(offer, buyer, seller.Id, 7, Price)) {
                ++bought[me];
            }
        }
    };
    std::thread first(race, 0);
    std::thread second(race, 1);
    first.join();
    second.join();

    EXPECT_EQ(bought[0] + bought[1], Offers) << "every offer was sold to one of them";
    EXPECT_TRUE(setup->UnsoldGoods().empty());
    std::int64_t gold = 0;
    for (int me = 0; me < 2; ++me) {
        const PlayerRecord stored = *setup->FindById(buyers[me].Id);
        EXPECT_EQ(stored.Gold, 1000 - Price * bought[me]);
        EXPECT_EQ(stored.BagData.size(), static_cast<std::size_t>(bought[me])) << "one prop per purchase won";
        gold += stored.Gold;
    }
    const PlayerRecord paid = *setup->FindById(seller.Id);
    EXPECT_EQ(paid.Gold, Price * Offers);
    EXPECT_EQ(gold + paid.Gold, 2000) << "gold is conserved";
    EXPECT_EQ(setup->PendingMails(seller.Id).size(), static_cast<std::size_t>(Offers));
}

std::string BackendName(const ::testing::TestParamInfo<EBackend>& info) {
    return info.param == EBackend::Postgres ? "Postgres" : "Sqlite";
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(EBackend::Sqlite, EBackend::Postgres), BackendName);

}  // namespace
}  // namespace sw::test
