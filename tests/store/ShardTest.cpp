// Shards on one PostgreSQL database: the registry's choice of the least-loaded fresh shard (a
// burst spread by what every gate sent, counted in the database, and from memory when the
// database does not answer), rooms unique across the cluster, a clean stop that deregisters and
// a dead shard that ages out, the schema of an older server migrated; and whole servers whose
// version query names the other shard's game server.
#include "tests/server/ServerFixture.h"
#include "tests/store/TestPostgres.h"

#include "platform/core/Log.h"
#include "server/HttpGate.h"
#include "server/PostgresAccountStore.h"
#include "server/ShardRegistry.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <sodium.h>

#include <atomic>
#include <map>
#include <chrono>
#include <thread>

namespace sw::test {
namespace {

class ShardRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { uri = TestPostgres::Shared().NewDatabase(); }

    // Migrates the new database as a server would (the shards table comes with the schema).
    void Migrate() { ASSERT_TRUE(AccountStore::OpenPostgres(uri)); }

    std::unique_ptr<ShardRegistry> Join(std::uint16_t port, std::vector<std::int32_t> rooms,
                                        const std::atomic<std::size_t>& players, std::string listener = {}) {
        return ShardRegistry::Open(uri, {0, "127.0.0.1", static_cast<std::uint16_t>(port + 1), port, 0},
                                   std::move(rooms), [&players] { return players.load(); }, {}, std::move(listener));
    }

    std::int64_t Rows() {
        pqxx::connection db(uri);
        pqxx::nontransaction sql(db);
        return sql.exec("SELECT count(*) FROM shards")[0][0].as<std::int64_t>();
    }

    // The `sent` column of the shard that listens on `port`.
    std::int32_t Sent(std::uint16_t port) {
        pqxx::connection db(uri);
        pqxx::nontransaction sql(db);
        return sql.exec_params1("SELECT sent FROM shards WHERE tcp_port = $1::integer", port)[0].as<std::int32_t>();
    }

    std::string uri;
};

// Three shards of loads 10, 10 and 0 (C just restarted), players sent through the gates of A and
// B by turns. The burst fills C to the others' level, then goes round all three; counted per gate,
// each gate would send C its own ten. A gate's beat does not forget the sends either: C's row
// keeps them until C's own beat counts those players among its connections.
TEST_F(ShardRegistryTest, SendsThroughEveryGateAreCountedTogether) {
    Migrate();
    std::atomic<std::size_t> loadA{10};
    std::atomic<std::size_t> loadB{10};
    std::atomic<std::size_t> loadC{0};
    auto a = Join(1000, {1}, loadA);
    auto b = Join(2000, {2}, loadB);
    auto c = Join(3000, {3}, loadC);
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(c->Beat() && b->Beat() && a->Beat());
    std::map<std::uint16_t, int> got;
    const auto send = [&](int players) {
        got.clear();
        for (int player = 0; player < players; ++player) {
            ++got[(player % 2 == 0 ? a : b)->Choose().TcpPort];
        }
    };

    send(21);
    EXPECT_EQ(got[3000], 13) << "10 to reach the others, then 3 of the 11 that went round";
    EXPECT_EQ(got[1000], 4);
    EXPECT_EQ(got[2000], 4);
    EXPECT_EQ(Sent(3000), 13);

    // A's and B's players have connected and they beat; C's are still logging in (a login after
    // a shard's death waits for the lease) and C has not beaten: its row keeps the 13.
    loadA = 14;
    loadB = 14;
    ASSERT_TRUE(a->Beat() && b->Beat());
    EXPECT_EQ(Sent(1000), 0) << "A's beat counted them";
    send(6);
    EXPECT_EQ(got[3000], 2) << "C 13 against 14: one to level, then round all three";
    EXPECT_EQ(got[1000], 2);
    EXPECT_EQ(got[2000], 2);

    // C counts its 15 connections: its beat takes those sends off its row, A's and B's stay.
    loadC = 15;
    ASSERT_TRUE(c->Beat());
    EXPECT_EQ(Sent(3000), 0);
    EXPECT_EQ(Sent(1000), 2);
    EXPECT_EQ(a->Choose().TcpPort, 3000) << "C 15, A and B 16";
    EXPECT_EQ(b->Choose().TcpPort, 1000) << "16 each: the lowest id";
}

// When the database does not answer a discovery, the gate answers from memory (the loads and sends
// read at its last beat, and what it sent since); its next beat opens the discovery connection
// again and the sends are counted in the database once more.
TEST_F(ShardRegistryTest, DiscoveryAnswersFromMemoryWhenTheDatabaseIsAway) {
    Migrate();
    std::atomic<std::size_t> loadA{3};
    std::atomic<std::size_t> loadB{0};
    auto a = Join(1000, {1}, loadA);
    auto b = Join(2000, {2}, loadB);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(b->Beat() && a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 2000);
    EXPECT_EQ(Sent(2000), 1);
    {
        // Every connection to the test's database is cut, as by a restart of the database.
        const std::string name = pqxx::connection(uri).dbname();
        pqxx::connection admin(TestPostgres::Shared().AdminUri());
        pqxx::nontransaction sql(admin);
        sql.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", name);
    }
    LogCapture log;
    std::map<std::uint16_t, int> got;
    for (int player = 0; player < 4; ++player) {
        ++got[a->Choose().TcpPort];
    }
    EXPECT_TRUE(log.Contains("discovery answered from memory"));
    EXPECT_EQ(got[2000], 3) << "A 3, B 0 and the 1 sent before: B to 3, then by turns from A";
    EXPECT_EQ(got[1000], 1);
    EXPECT_EQ(Sent(2000), 1) << "not counted in the database";

    // The first beat after the cut may find its own connection cut (the beating thread tries
    // again a beat later).
    ASSERT_TRUE(a->Beat() || a->Beat()) << "the beat connects again";
    EXPECT_EQ(a->Choose().TcpPort, 2000) << "B 1 (its own beat has not counted the others), A 3";
    EXPECT_EQ(Sent(2000), 2);
}

// A database a server of schema 3 left (shards without `sent` and `listener`, one of them
// registered) migrates: `sent` comes with 0 for the rows there, `listener` empty (the heartbeat
// alone tells whether such a shard is live).
TEST_F(ShardRegistryTest, TheSchemaOfAnOlderServerMigrates) {
    Migrate();
    {
        pqxx::connection db(uri);
        pqxx::nontransaction sql(db);
        sql.exec("ALTER TABLE shards DROP COLUMN sent");
        sql.exec("ALTER TABLE shards DROP COLUMN listener");
        sql.exec("UPDATE schema_version SET version = 3");
        sql.exec("INSERT INTO shards (host, http_port, tcp_port, rooms, players) VALUES ('old', 1, 2, '{7}', 4)");
    }
    Migrate();
    pqxx::connection db(uri);
    pqxx::nontransaction sql(db);
    EXPECT_EQ(sql.exec("SELECT version FROM schema_version")[0][0].as<int>(), PostgresAccountStore::LatestSchema());
    const pqxx::row old = sql.exec1("SELECT host, players, sent, listener IS NULL FROM shards");
    EXPECT_EQ(old[0].as<std::string>(), "old");
    EXPECT_EQ(old[1].as<int>(), 4);
    EXPECT_EQ(old[2].as<int>(), 0);
    EXPECT_TRUE(old[3].as<bool>());
}

TEST_F(ShardRegistryTest, DiscoveryPicksTheLeastLoadedFreshShard) {
    Migrate();
    std::atomic<std::size_t> playersA{5};
    std::atomic<std::size_t> playersB{1};
    auto a = Join(1000, {1, 2, 3}, playersA);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Choose().TcpPort, 1000) << "before any beat: itself";
    ASSERT_TRUE(a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 1000) << "alone: itself";

    auto b = Join(2000, {11, 12}, playersB);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->Beat());
    ASSERT_TRUE(a->Beat());
    // B has 1 player, A 5: B takes new players until it has as many as A with those sent;
    // then the tie goes to the lower id (A joined first).
    for (int sent = 0; sent < 4; ++sent) {
        const ShardAddress chosen = a->Choose();
        EXPECT_EQ(chosen.TcpPort, 2000) << "player " << sent;
        EXPECT_EQ(chosen.Host, "127.0.0.1");
        EXPECT_EQ(chosen.HttpPort, 2001);
    }
    EXPECT_EQ(a->Choose().TcpPort, 1000);
    EXPECT_EQ(b->Choose().TcpPort, 2000) << "B's gate counts A's sends too: B 5 with them, A 6";

    {
        LogCapture log;
        std::atomic<std::size_t> none{0};
        EXPECT_FALSE(Join(3000, {4, 3}, none)) << "room 3 is A's";
        EXPECT_TRUE(log.Contains("already serves room(s) of 1,2,3"));
    }
    EXPECT_EQ(Rows(), 2);

    b->Stop();
    EXPECT_EQ(Rows(), 1) << "a clean stop deregisters";
    ASSERT_TRUE(a->Beat());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a->Choose().TcpPort, 1000) << "B is gone";
    }
}

// A shard that named its listening connection is live only while that connection is in the
// database: once it ends (the process was killed: the database ends the connections of a client
// that is gone), the shard is passed over and its rooms are free at the next beat, long before
// its heartbeat is stale.
TEST_F(ShardRegistryTest, AShardWhoseListeningConnectionEndedIsPassedOverAtOnce) {
    Migrate();
    std::atomic<std::size_t> busy{50};
    std::atomic<std::size_t> idle{0};
    auto listening = std::make_unique<pqxx::connection>(uri);
    pqxx::nontransaction(*listening).exec("SET application_name = 'shorewild killed-one'");
    auto a = Join(1000, {1}, busy);
    auto killed = Join(2000, {2}, idle, "shorewild killed-one");
    ASSERT_TRUE(a && killed);
    ASSERT_TRUE(killed->Beat() && a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 2000) << "live and empty";
    {
        LogCapture log;
        EXPECT_FALSE(Join(3000, {2}, idle)) << "room 2 is served";
    }

    const int pid = pqxx::nontransaction(*listening).exec1("SELECT pg_backend_pid()")[0].as<int>();
    listening.reset();
    pqxx::connection db(uri);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pqxx::nontransaction(db).exec_params1("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", pid)[0].as<int>() >
               0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 1000) << "its heartbeat is fresh, its listening connection gone";
    EXPECT_TRUE(Join(3000, {2}, idle)) << "its rooms are free";
}

TEST_F(ShardRegistryTest, ADeadShardAgesOutAndJoinsAgainWhenItBeats) {
    Migrate();
    std::atomic<std::size_t> busy{50};
    std::atomic<std::size_t> idle{0};
    auto a = Join(1000, {1}, busy);
    auto dead = Join(2000, {2}, idle);
    ASSERT_TRUE(a && dead);
    ASSERT_TRUE(a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 2000) << "fresh and empty";
    {
        // Its heartbeat stopped an hour ago (a kill -9 leaves the row behind).
        pqxx::connection db(uri);
        pqxx::nontransaction sql(db);
        sql.exec_params("UPDATE shards SET heartbeat = now() - interval '1 hour' WHERE id = $1", dead->Id());
    }
    ASSERT_TRUE(a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 1000) << "a stale shard is passed over";
    EXPECT_EQ(Rows(), 1) << "and forgotten";

    const std::int64_t before = dead->Id();
    ASSERT_TRUE(dead->Beat()) << "it was only slow: it joins again";
    EXPECT_NE(dead->Id(), before);
    ASSERT_TRUE(a->Beat());
    EXPECT_EQ(a->Choose().TcpPort, 2000);
}

// Two whole servers on one database: the version query of the busier one names the other's
// game server once the heartbeats have told it; when the other stops it names itself again.
class ShardServerTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.DatabaseUrl = TestPostgres::Shared().NewDatabase();
        settings.ShardHeartbeat = std::chrono::milliseconds(50);
        settings.ShardStale = std::chrono::milliseconds(5000);
    }

    static std::uint16_t GatePort(std::uint16_t httpPort) {
        httplib::Client client("127.0.0.1", httpPort);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        const auto reply = client.Get("/gate?game=shorewild&ver=1.0");
        if (!reply || reply->status != 200) {
            return 0;
        }
        std::vector<unsigned char> bytes(reply->body.size());
        std::size_t size = 0;
        if (sodium_base642bin(bytes.data(), bytes.size(), reply->body.data(), reply->body.size(), nullptr, &size,
                              nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
            return 0;
        }
        return nlohmann::json::parse(std::string(bytes.begin(), bytes.begin() + size)).value("port", 0);
    }

    // Asks the gate until it names `port`, for at most 10 s (the heartbeats run on their own).
    static bool GateNames(std::uint16_t httpPort, std::uint16_t port) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (GatePort(httpPort) == port) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(ShardServerTest, TheGateNamesTheLessLoadedShardAndItselfWhenAlone) {
    StartServer();
    EXPECT_EQ(GatePort(Server().HttpPort()), Server().TcpPort()) << "alone";
    ServerSettings otherSettings = settings;
    otherSettings.Rooms = {{15, pbcomm::GTMelee, 0}};
    {
        LogCapture log;
        ServerSettings clash = settings;
        LocalServer sameRooms(clash);
        EXPECT_FALSE(sameRooms.Start()) << "rooms 5, 2, 9 are served already";
        EXPECT_TRUE(log.Contains("already serves room(s)"));
    }
    auto other = std::make_unique<LocalServer>(otherSettings);
    ASSERT_TRUE(other->Start());
    auto player = Player("忙碌");  // this shard now has a player, the other none
    EXPECT_TRUE(GateNames(Server().HttpPort(), other->TcpPort()));
    EXPECT_TRUE(GateNames(other->HttpPort(), other->TcpPort()));
    other->Stop();
    EXPECT_TRUE(GateNames(Server().HttpPort(), Server().TcpPort())) << "the other one left";
}

}  // namespace
}  // namespace sw::test
