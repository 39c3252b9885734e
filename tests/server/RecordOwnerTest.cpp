// One live record per account, through the real server: changes that reach a player's record
// while something else of the same account is on its way to the database are neither lost nor
// doubled. The database worker is held up (StoreLock) so that the two requests of each case
// queue behind it in the order that once went wrong:
//   - a second login reads the record, then the first connection publishes goods: the login
//     used to take the bag with the goods still in it, beside the listing;
//   - a seller who is not in play logs in, then its goods are bought: the login used to take the
//     gold before the sale and its later save undid the sale's credit;
//   - a player re-enters its room, then its goods are bought: the entry used to write its copy
//     of the record back over the credit.
//
// The order between two connections comes from the server's one network thread taking
// requests as they arrive: a ping answered on a third connection after a request was sent puts
// that request before the next one. Were it ever the other way round, the checks would still
// hold (the outcome is right in either order); the case would only be the easy one.
#include "tests/server/ServerFixture.h"
#include "tests/server/StoreLock.h"

#include "server/room/PlayerBag.h"

#include "PbCfg.pb.h"

#include <cstdlib>

namespace sw::test {
namespace {

constexpr int RoomId = 5;
constexpr int Berry = 7;
constexpr int SystemBerries = 6;  // system_mall_cfg: 5 berries for 5 gold

std::filesystem::path Assets() {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    return assets ? assets : SHOREWILD_DEFAULT_ASSETS;
}

int Berries(const std::string& bagData) {
    PlayerBag bag;
    EXPECT_TRUE(bag.Read(bagData));
    return bag.Count(Berry);
}

struct Actor {
    std::string Cookie;
    std::int64_t Id = 0;
    std::unique_ptr<TestPeer> Peer;
};

class RecordOwnerTest : public ServerFixture {
protected:
    RecordOwnerTest() {
        settings.AssetsDir = Assets();
        settings.RoomClock = [] { return 0.0; };  // no periodic save writes meanwhile
    }

    void InRoom(TestPeer& peer) {
        ASSERT_EQ(Enter(peer, RoomId, roommsg::Normal).errorcode(), roommsg::NonErr);
        peer.SendEmpty(protocol::ReqGameData);
        ASSERT_TRUE(peer.ReceiveCmd(protocol::ReqGameData));
    }
    Actor Join(const std::string& name) {
        Actor actor;
        actor.Peer = Player(name, &actor.Cookie);
        actor.Id = OpenStore()->FindByCookie(actor.Cookie)->Id;
        InRoom(*actor.Peer);
        return actor;
    }
    static void SendLogin(TestPeer& peer, const std::string& cookie) {
        gatemsg::RequestLogin request;
        request.set_cookie(cookie);
        peer.Send(protocol::ReqLogin, request);
    }
    static void SendBuy(TestPeer& peer, std::int64_t id, protocol::EMallType type) {
        protocol::ReqMallBuy request;
        request.set_id(static_cast<std::int32_t>(id));
        request.set_type(type);
        peer.Send(protocol::MallBuy, request);
    }
    static protocol::MallBuyResp Buy(TestPeer& peer, std::int64_t id, protocol::EMallType type) {
        SendBuy(peer, id, type);
        const auto reply = peer.ReceiveCmd(protocol::MallBuy);
        EXPECT_TRUE(reply);
        return reply ? reply->As<protocol::MallBuyResp>() : protocol::MallBuyResp{};
    }
    static void SendPublish(TestPeer& peer, int count, int price) {
        protocol::PublishGoods request;
        request.set_prop(Berry);
        request.set_count(count);
        request.set_price(price);
        peer.Send(protocol::PostGoods, request);
    }
    static protocol::MallDataResp Listings(TestPeer& peer) {
        protocol::ReqMallData request;
        request.set_type(protocol::Player);
        request.set_page(1);
        peer.Send(protocol::MallRequest, request);
        const auto reply = peer.ReceiveCmd(protocol::MallRequest);
        EXPECT_TRUE(reply);
        return reply ? reply->As<protocol::MallDataResp>() : protocol::MallDataResp{};
    }
    // Leaves the room, which saves the live record; the connection's next reply comes only once
    // the save is durable. The stored record then.
    PlayerRecord SavedOnExit(TestPeer& peer, std::int64_t id) {
        peer.SendEmpty(protocol::ExitRoom);
        peer.Barrier();
        return *OpenStore()->FindById(id);
    }
};

TEST_F(RecordOwnerTest, ASecondLoginDuringAPublicationTakesTheRecordWithoutTheListedGoods) {
    StartServer();
    Actor seller = Join("卖家");
    Actor witness = Join("旁观");
    ASSERT_EQ(Buy(*seller.Peer, SystemBerries, protocol::System).err(), protocol::EErrorNone);

    auto second = Connect();
    std::optional<Frame> login;
    {
        StoreLock lock(settings.DatabasePath);
        SendLogin(*second, seller.Cookie);  // its read waits for the lock
        witness.Peer->Barrier();
        SendPublish(*seller.Peer, 5, 3);  // queued behind the read
        witness.Peer->Barrier();
        lock.Release();
        login = second->ReceiveCmd(protocol::ReqLogin);
    }
    ASSERT_TRUE(login);
    const auto reply = login->As<gatemsg::LoginResponse>();
    ASSERT_TRUE(reply.state());
    EXPECT_EQ(Berries(reply.roleinfo().bagdata()), 0) << "the goods are on the market, not in the bag";
    const auto market = Listings(*second);
    ASSERT_EQ(market.datas_size(), 1);
    pbcomm::MallDataItem item;
    ASSERT_TRUE(item.ParseFromString(market.datas(0).data()));
    EXPECT_EQ(item.count(), 5);

    InRoom(*second);
    EXPECT_EQ(Berries(SavedOnExit(*second, seller.Id).BagData), 0) << "no save brings them back";
}

TEST_F(RecordOwnerTest, ASaleDuringTheSellersLoginReachesItsRecord) {
    constexpr int SellerGold = 10, Price = 7;
    std::string sellerCookie;
    std::int64_t sellerId = 0;
    {
        // A seller who is not in play, with one listing.
        auto store = OpenStore();
        PlayerRecord seller;
        seller.Name = "卖家";
        seller.Gold = SellerGold;
        seller.CurBlood = seller.Hunger = seller.Thirst = 100;
        auto registered = store->Register(seller, {});
        ASSERT_TRUE(registered.Ok);
        sellerCookie = registered.Ok->Cookie;
        sellerId = registered.Ok->Player.Id;
        ASSERT_TRUE(store->PublishGoods(registered.Ok->Player, Berry, 1, Price, ""));
    }
    StartServer();
    Actor buyer = Join("买家");
    Actor witness = Join("旁观");
    const auto market = Listings(*buyer.Peer);
    ASSERT_EQ(market.datas_size(), 1);

    auto seller = Connect();
    std::optional<Frame> login;
    std::optional<Frame> sale;
    {
        StoreLock lock(settings.DatabasePath);
        SendLogin(*seller, sellerCookie);  // reads the gold before the sale
        witness.Peer->Barrier();
        SendBuy(*buyer.Peer, market.datas(0).id(), protocol::Player);
        witness.Peer->Barrier();
        lock.Release();
        login = seller->ReceiveCmd(protocol::ReqLogin);
        sale = buyer.Peer->ReceiveCmd(protocol::MallBuy);
    }
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->As<gatemsg::LoginResponse>().roleinfo().gold(), SellerGold + Price)
        << "the login waits for the sale and reads again";

    InRoom(*seller);
    EXPECT_EQ(SavedOnExit(*seller, sellerId).Gold, SellerGold + Price) << "no save undoes the credit";
}

TEST_F(RecordOwnerTest, ASaleDuringTheSellersRoomEntryIsKept) {
    constexpr int Price = 7;
    StartServer();
    Actor seller = Join("卖家");
    ASSERT_EQ(Buy(*seller.Peer, SystemBerries, protocol::System).err(), protocol::EErrorNone);
    SendPublish(*seller.Peer, 1, Price);
    ASSERT_TRUE(seller.Peer->ReceiveCmd(protocol::PostGoods));
    Actor buyer = Join("买家");
    Actor witness = Join("旁观");
    const auto market = Listings(*buyer.Peer);
    ASSERT_EQ(market.datas_size(), 1);
    const int goldBefore = OpenStore()->FindById(seller.Id)->Gold;

    std::optional<Frame> entered;
    std::optional<Frame> sale;
    {
        StoreLock lock(settings.DatabasePath);
        roommsg::IntoRoomRequest again;
        again.set_roomid(RoomId);
        again.set_intotype(roommsg::Normal);
        seller.Peer->Send(protocol::IntoRoom, again);  // a re-entry: its save waits for the lock
        witness.Peer->Barrier();
        SendBuy(*buyer.Peer, market.datas(0).id(), protocol::Player);
        witness.Peer->Barrier();
        lock.Release();
        entered = seller.Peer->ReceiveCmd(protocol::IntoRoom);
        sale = buyer.Peer->ReceiveCmd(protocol::MallBuy);
    }
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->As<roommsg::IntoRoomResponse>().errorcode(), roommsg::NonErr);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->As<protocol::MallBuyResp>().err(), protocol::EErrorNone);
    EXPECT_EQ(SavedOnExit(*seller.Peer, seller.Id).Gold, goldBefore + Price)
        << "the entry changed only the room binding; the credit stays";
}

}  // namespace
}  // namespace sw::test
