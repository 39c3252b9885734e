// The lobby: the room list, entering a room normally or by a restart, and the refusals.
#include "tests/server/ServerFixture.h"

#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/GateService.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/ServerTables.h"

#include "PbCfg.pb.h"

#include <functional>
#include <mutex>

namespace sw::test {
namespace {

// Plays lobby clients against a server on the fixture's settings and checks both the replies and
// the stored player records. A test usually registers players, enters rooms and reads the error
// code and the id in the room. States that are slow to reach in play, such as death, are written
// into the database between two logins. The last test replaces the fixture's server with one wired
// by hand, to watch the enter and leave listeners from inside.
class LobbyTest : public ServerFixture {
protected:
    void SetUp() override {
        // Seven gems and a price of five pay for exactly one restart: two are left, too few for a
        // second.
        settings.InitialGems = 7;
        settings.RestartGemCost = 5;
        StartServer();
    }

    // ASSERT macros work only in functions that return void, so a missing reply is recorded as a
    // failure and an empty list is returned.
    roommsg::LobbyInfo Rooms(TestPeer& peer) {
        peer.SendEmpty(protocol::ReqRoomInfos);
        const auto reply = peer.ReceiveCmd(protocol::ReqRoomInfos);
        EXPECT_TRUE(reply);
        return reply ? reply->As<roommsg::LobbyInfo>() : roommsg::LobbyInfo{};
    }

    // Changes the stored record of the account behind `cookie`; takes effect at its next login.
    void Arrange(const std::string& cookie, const std::function<void(PlayerRecord&)>& change) {
        // Opens a second store on the database while the server runs. Callers close the player's
        // connection first and log in again afterwards, so that the server reads the changed
        // record.
        auto store = OpenStore();
        auto record = store->FindByCookie(cookie);
        ASSERT_TRUE(record);
        change(*record);
        ASSERT_TRUE(store->SavePlayer(*record));
    }

    // A fresh connection logged in as the account behind `cookie`.
    std::unique_ptr<TestPeer> Relogin(const std::string& cookie) {
        auto peer = Connect();
        EXPECT_TRUE(Login(*peer, cookie).state());
        return peer;
    }
};

TEST_F(LobbyTest, RoomListIsSortedAndCountsThePlayersInside) {
    auto alice = Player("alice");
    auto bob = Player("bob");
    ASSERT_EQ(Enter(*alice, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
    ASSERT_EQ(Enter(*bob, 9, roommsg::Normal).errorcode(), roommsg::NonErr);

    const auto info = Rooms(*alice);
    ASSERT_EQ(info.rooms_size(), 3);
    const struct {
        int ID;
        pbcomm::EGameType Type;
        // Ordered by room id, not by type or by the number of players; both players are in room 9.
        int Count;
    } expected[] = {{2, pbcomm::GTTeam, 0}, {5, pbcomm::GTMelee, 0}, {9, pbcomm::GTHat, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.rooms(i).id(), expected[i].ID);
        EXPECT_EQ(info.rooms(i).type(), expected[i].Type);
        EXPECT_EQ(info.rooms(i).rolecount(), expected[i].Count);
    }

    alice->SendEmpty(protocol::ExitRoom);
    bob.reset();  // a closed connection leaves its room too
    // The 2 is a position in the sorted list, which is room 9, and not the room with id 2.
    EXPECT_EQ(Rooms(*alice).rooms(2).rolecount(), 0);
}

TEST_F(LobbyTest, NormalEntryGivesAUniqueIdInTheRoomAndBindsThePlayerToIt) {
    std::string aliceCookie;
    auto alice = Player("alice", &aliceCookie);
    auto bob = Player("bob");
    const auto a = Enter(*alice, 5, roommsg::Normal);
    const auto b = Enter(*bob, 5, roommsg::Normal);
    ASSERT_EQ(a.errorcode(), roommsg::NonErr);
    ASSERT_EQ(b.errorcode(), roommsg::NonErr);
    EXPECT_EQ(a.gametype(), pbcomm::GTMelee);
    EXPECT_GT(a.idinroom(), 0);
    EXPECT_NE(a.idinroom(), b.idinroom());

    // Leaving and coming back gives a new id that no one in the room has.
    alice->SendEmpty(protocol::ExitRoom);
    const auto back = Enter(*alice, 5, roommsg::Normal);
    ASSERT_EQ(back.errorcode(), roommsg::NonErr);
    // Bob is the only one still inside, so his id is the one that must not be given out again.
    EXPECT_NE(back.idinroom(), b.idinroom());

    // The player now belongs to room 5, also after a new login.
    alice.reset();
    auto login = Connect();
    // `spaceid` carries the binding. It comes from the stored record, since Alice's first
    // connection is closed by now.
    EXPECT_EQ(Login(*login, aliceCookie).roleinfo().spaceid(), 5);
    EXPECT_EQ(Enter(*login, 9, roommsg::Normal).errorcode(), roommsg::NotBelongRoom);
    // A restart does not get around the binding: room 9 is refused for both entry types, and room
    // 5 still works after the two refusals.
    EXPECT_EQ(Enter(*login, 9, roommsg::Restart).errorcode(), roommsg::NotBelongRoom);
    EXPECT_EQ(Enter(*login, 5, roommsg::Normal).errorcode(), roommsg::NonErr);
}

TEST_F(LobbyTest, EntriesThatAreRefused) {
    std::string deadCookie;
    auto dead = Player("dead", &deadCookie);
    dead.reset();
    // Zero blood is what makes a player dead to the lobby. The change needs the new login on the
    // next line to count.
    Arrange(deadCookie, [](PlayerRecord& p) { p.CurBlood = 0; });
    dead = Relogin(deadCookie);

    auto alive = Player("alive");
    auto first = Player("first");
    auto second = Player("second");
    // These two entries fill room 2, which the third case relies on.
    ASSERT_EQ(Enter(*first, 2, roommsg::Normal).errorcode(), roommsg::NonErr);
    ASSERT_EQ(Enter(*second, 2, roommsg::Normal).errorcode(), roommsg::NonErr);

    const struct {
        TestPeer* Peer;
        int Room;
        // An int and not the enum, so that the table can hold 42, a value without a name; it is
        // cast when the request is built.
        int Type;
        roommsg::ERoomErr Error;
        const char* Why;
    } cases[] = {
        {alive.get(), 4, roommsg::Normal, roommsg::IntoRoomFailed, "no such room"},
        {alive.get(), 0, roommsg::Normal, roommsg::IntoRoomFailed, "room 0 (an empty request)"},
        {alive.get(), 2, roommsg::Normal, roommsg::IntoRoomFailed, "room 2 holds 2 players"},
        {alive.get(), 5, roommsg::Relive, roommsg::IntoRoomFailed, "relive is not offered"},
        {alive.get(), 5, 42, roommsg::IntoRoomFailed, "unknown entry type"},
        {dead.get(), 5, roommsg::Normal, roommsg::IntoRoomFailed, "the dead only restart"},
    };
    for (const auto& c : cases) {
        roommsg::IntoRoomRequest request;
        request.set_roomid(c.Room);
        request.set_intotype(static_cast<roommsg::EIntoRoomType>(c.Type));
        c.Peer->Send(protocol::IntoRoom, request);
        const auto reply = c.Peer->ReceiveCmd(protocol::IntoRoom);
        ASSERT_TRUE(reply) << c.Why;
        const auto response = reply->As<roommsg::IntoRoomResponse>();
        EXPECT_EQ(response.errorcode(), c.Error) << c.Why;
        // An id of 0 means not in a room, which is why the successful entries elsewhere are
        // checked to be greater than 0.
        EXPECT_EQ(response.idinroom(), 0) << c.Why;
    }
    // A refused entry binds no one: the alive player may still pick any room.
    EXPECT_EQ(Enter(*alive, 9, roommsg::Normal).errorcode(), roommsg::NonErr);
}

TEST_F(LobbyTest, RestartCostsGemsAndStartsThePlayerOver) {
    std::string cookie;
    auto peer = Player("phoenix", &cookie);
    // Binds the player to room 5 first, so that the later restart there is not refused for
    // belonging elsewhere.
    ASSERT_EQ(Enter(*peer, 5, roommsg::Normal).errorcode(), roommsg::NonErr);
    peer.reset();
    pbcfg::Bag bag;
    (*bag.mutable_list())[4].set_type(4);
    (*bag.mutable_list())[4].set_count(2);
    // Every field gets a value that a restart must change, so that none of the checks below can
    // pass on a value left untouched. The bag holds an item for the same reason.
    Arrange(cookie, [&](PlayerRecord& p) {
        p.CurBlood = 0;
        p.Gold = 3;
        p.OnlineTime = 4000;
        p.Hunger = 1;
        p.BagData = bag.SerializeAsString();
    });
    peer = Relogin(cookie);

    const auto restarted = Enter(*peer, 5, roommsg::Restart);
    ASSERT_EQ(restarted.errorcode(), roommsg::NonErr);
    EXPECT_EQ(restarted.gametype(), pbcomm::GTMelee);
    EXPECT_GT(restarted.idinroom(), 0);

    // Read straight from the database as soon as the reply is in, so the test counts on the
    // restart being stored by then.
    auto store = OpenStore();
    const auto record = store->FindByCookie(cookie);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Gem, 7 - 5);
    EXPECT_GT(record->CurBlood, 0);
    EXPECT_GT(record->Hunger, 1);
    EXPECT_FLOAT_EQ(record->OnlineTime, 0);
    // Gold is set back to the starting amount, neither kept at 3 nor added to it.
    EXPECT_EQ(record->Gold, 100) << "the default tables' InitGold";
    EXPECT_TRUE(record->BagData.empty());
    EXPECT_EQ(record->SpaceID, 5);

    // Two gems left: the next restart is refused and changes nothing.
    peer->SendEmpty(protocol::ExitRoom);
    // Two gems against a price of five. The last check shows that the refusal took nothing.
    EXPECT_EQ(Enter(*peer, 5, roommsg::Restart).errorcode(), roommsg::NotEnoughGem);
    EXPECT_EQ(store->FindByCookie(cookie)->Gem, 2);
}

TEST_F(LobbyTest, LobbyCommandsNeedALogin) {
    auto peer = Connect();
    peer->SendEmpty(protocol::ReqRoomInfos);
    roommsg::IntoRoomRequest request;
    request.set_roomid(5);
    peer->Send(protocol::IntoRoom, request);
    peer->SendEmpty(protocol::ExitRoom);
    // The refusal is silent: none of the three commands is expected to bring a reply, not even one
    // with an error code.
    EXPECT_TRUE(peer->Barrier().empty());
}

// Room logic plugs into the lobby through its enter and leave listeners; this assembles the
// pieces by hand, the way LocalServer does, and listens in.
TEST_F(LobbyTest, RoomLogicHearsEveryEntryAndEveryLeave) {
    StopServer();
    const ServerTables tables;
    auto store = OpenStore();
    const auto rooms = settings.ResolveRooms(tables);
    ASSERT_TRUE(rooms);
    GameServer game;
    AccountWorker accounts(*store, game.Io());
    LiveRecords records(accounts);
    Lobby lobby(game, records, tables, *rooms, settings.RestartGemCost);
    GateService gate(game, accounts, records, lobby, tables, settings);
    std::mutex eventsMutex;
    std::vector<std::string> events;
    const auto listen = [&](std::string what) {
        return [&, what](Room& room, Session& session) {
            std::lock_guard lock(eventsMutex);
            events.push_back(what + " " + std::to_string(room.ID) + " " +
                             std::to_string(session.State.IDInRoom) + " " +
                             std::to_string(room.Players.count(session.Id())) + " " +
                             (game.FindSession(session.Id()) == &session ? "found" : "lost"));
        };
    };
    lobby.AddEnterListener(listen("enter"));
    lobby.AddLeaveListener(listen("leave"));
    const auto port = game.Start("127.0.0.1", 0);
    ASSERT_TRUE(port);
    {
        TestPeer peer(*port);
        gatemsg::RequestCheckVersion check;
        check.set_version("1.0");
        peer.Send(protocol::CheckVersion, check);
        ASSERT_TRUE(peer.ReceiveCmd(protocol::CheckVersion));
        const auto registered = Register(peer, "hooked");
        ASSERT_TRUE(Login(peer, registered.cookie()).state());
        const int first = Enter(peer, 5, roommsg::Normal).idinroom();
        const int second = Enter(peer, 5, roommsg::Normal).idinroom();  // leaves, comes back
        peer.SendEmpty(protocol::ExitRoom);
        const int third = Enter(peer, 9, roommsg::Restart).idinroom();
        EXPECT_EQ(third, 0) << "room 9 is not the player's room";
        Enter(peer, 2, roommsg::Normal);  // refused as well: no event
        peer.Barrier();                   // every listener of the requests above has run
        {
            std::lock_guard lock(eventsMutex);
            EXPECT_EQ(events, (std::vector<std::string>{
                                  "enter 5 " + std::to_string(first) + " 1 found",
                                  "leave 5 " + std::to_string(first) + " 1 found",
                                  "enter 5 " + std::to_string(second) + " 1 found",
                                  "leave 5 " + std::to_string(second) + " 1 found",
                              }));
        }
        ASSERT_EQ(Enter(peer, 5, roommsg::Normal).errorcode(), roommsg::NonErr);
        peer.Barrier();
        std::lock_guard lock(eventsMutex);
        events.clear();
    }
    game.Stop();  // the closed connection left its room before the server stopped
    EXPECT_EQ(events.size(), 1u);
    if (!events.empty()) {
        EXPECT_EQ(events[0].substr(0, 8), "leave 5 ");
    }
}

}  // namespace
}  // namespace sw::test
