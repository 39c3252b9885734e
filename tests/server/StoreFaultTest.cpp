// Every place where a market transaction or a room entry writes the account database fails
// once, in a real server with its real SQLite file (StoreFaults raises inside the server's own
// statements, or breaks the batch's commit). After each failure the client has the fitting
// refusal, the store is as before, and so is the server's memory: the live records (read back
// by a second login, which takes them over) and the market's listings. Then the same request
// succeeds, so nothing was left half done (a listing still pending, say).
#include "tests/server/ServerFixture.h"
#include "tests/server/StoreFaults.h"

#include "PbCfg.pb.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace sw::test {
namespace {

constexpr int RoomId = 5;
constexpr int Berry = 7;
constexpr int SystemBerries = 6;  // system_mall_cfg: 5 berries for 5 gold

std::filesystem::path Assets() {
    const char* assets = std::getenv("SHOREWILD_ASSETS");
    return assets ? assets : SHOREWILD_DEFAULT_ASSETS;
}

std::map<int, int> BagOf(const std::string& bytes) {
    pbcfg::Bag bag;
    EXPECT_TRUE(bag.ParseFromString(bytes));
    std::map<int, int> counts;
    for (const auto& [prop, item] : bag.list()) {
        counts[prop] = item.count();
    }
    return counts;
}

struct Actor {
    std::string Cookie;
    std::int64_t Id = 0;
    std::unique_ptr<TestPeer> Peer;
};

class StoreFaultTest : public ServerFixture {
protected:
    void SetUp() override {
        settings.AssetsDir = Assets();
        settings.InitialGems = 3;
        settings.RoomClock = [] { return 0.0; };  // no periodic save writes meanwhile
        StartServer();
    }

    template <typename Reply, typename Request>
    static std::optional<Reply> Ask(TestPeer& peer, protocol::EClientMsg cmd, const Request& request) {
        peer.Send(cmd, request);
        const auto reply = peer.ReceiveCmd(cmd);
        return reply ? std::optional(reply->As<Reply>()) : std::nullopt;
    }
    static protocol::PublishGoods Listing(int count, int price) {
        protocol::PublishGoods request;
        request.set_prop(Berry);
        request.set_count(count);
        request.set_price(price);
        return request;
    }
    static protocol::ReqMallBuy Purchase(std::int64_t id, protocol::EMallType type) {
        protocol::ReqMallBuy request;
        request.set_id(static_cast<std::int32_t>(id));
        request.set_type(type);
        return request;
    }
    static std::vector<std::int32_t> ListingIds(TestPeer& peer) {
        protocol::ReqMallData request;
        request.set_type(protocol::Player);
        request.set_page(1);
        std::vector<std::int32_t> ids;
        if (const auto page = Ask<protocol::MallDataResp>(peer, protocol::MallRequest, request)) {
            for (const auto& item : page->datas()) {
                ids.push_back(item.id());
            }
        }
        return ids;
    }

    // A second login of the actor takes over its live record: the reply shows the record as the
    // server holds it in memory. The new connection then plays on in the room.
    gatemsg::RoleData TakeOver(Actor& actor) {
        auto peer = Connect();
        const auto login = Login(*peer, actor.Cookie);
        EXPECT_TRUE(login.state());
        EXPECT_EQ(Enter(*peer, RoomId, roommsg::Normal).errorcode(), roommsg::NonErr);
        peer->SendEmpty(protocol::ReqGameData);
        EXPECT_TRUE(peer->ReceiveCmd(protocol::ReqGameData));
        actor.Peer = std::move(peer);
        return login.roleinfo();
    }
    Actor Join(const std::string& name) {
        Actor actor;
        actor.Peer = Player(name, &actor.Cookie);
        actor.Id = OpenStore()->FindByCookie(actor.Cookie)->Id;
        TakeOver(actor);
        return actor;
    }
};

enum class EOp { Publish, BuySystem, BuyListing, Enter };
enum class EWho { Seller, Buyer };

TEST_F(StoreFaultTest, EveryWritePointFailsOnceAndNothingChangesInMemory) {
    Actor seller = Join("卖家");
    Actor buyer = Join("买家");
    for (int i = 0; i < 4; ++i) {
        const auto bought = Ask<protocol::MallBuyResp>(*seller.Peer, protocol::MallBuy,
                                                       Purchase(SystemBerries, protocol::System));
        ASSERT_TRUE(bought && bought->err() == protocol::EErrorNone);
    }
    const auto listed = Ask<protocol::PublishGoodsResp>(*seller.Peer, protocol::PostGoods, Listing(1, 2));
    ASSERT_TRUE(listed && listed->err() == protocol::EErrorNone);

    using P = StoreFaults::EPoint;
    const struct {
        const char* Name;
        EOp Op;
        P Point;
        EWho On;  // whose row, for the row and commit faults
        int Refusal;
    } cases[] = {
        {"publishing: the seller's row", EOp::Publish, P::PlayerRow, EWho::Seller, protocol::ErrorUnkonw},
        {"publishing: the listing", EOp::Publish, P::GoodsListed, EWho::Seller, protocol::ErrorUnkonw},
        {"publishing: the commit", EOp::Publish, P::Commit, EWho::Seller, protocol::ErrorUnkonw},
        {"system purchase: the buyer's row", EOp::BuySystem, P::PlayerRow, EWho::Buyer,
         protocol::ErrorUnkonw},
        {"system purchase: the commit", EOp::BuySystem, P::Commit, EWho::Buyer, protocol::ErrorUnkonw},
        {"purchase: the listing marked sold", EOp::BuyListing, P::GoodsSold, EWho::Buyer,
         protocol::ErrorUnkonw},
        {"purchase: the buyer's row", EOp::BuyListing, P::PlayerRow, EWho::Buyer, protocol::ErrorUnkonw},
        {"purchase: the seller's credit", EOp::BuyListing, P::PlayerRow, EWho::Seller, protocol::ErrorUnkonw},
        {"purchase: the seller's mail", EOp::BuyListing, P::MailAdded, EWho::Buyer, protocol::ErrorUnkonw},
        {"purchase: the commit", EOp::BuyListing, P::Commit, EWho::Buyer, protocol::ErrorUnkonw},
        {"room entry: the player's row", EOp::Enter, P::PlayerRow, EWho::Buyer, roommsg::IntoRoomFailed},
        {"room entry: the commit", EOp::Enter, P::Commit, EWho::Buyer, roommsg::IntoRoomFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const gatemsg::RoleData sellerBefore = TakeOver(seller);
        const gatemsg::RoleData buyerBefore = TakeOver(buyer);
        const std::vector<std::int32_t> listingsBefore = ListingIds(*buyer.Peer);
        ASSERT_FALSE(listingsBefore.empty());
        auto store = OpenStore();
        const PlayerRecord storedSeller = *store->FindById(seller.Id);
        const PlayerRecord storedBuyer = *store->FindById(buyer.Id);
        const std::size_t mailsBefore = store->PendingMails(seller.Id).size();

        // The request, once with the fault and once without.
        const auto attempt = [&]() -> std::optional<int> {
            switch (c.Op) {
                case EOp::Publish: {
                    const auto reply =
                        Ask<protocol::PublishGoodsResp>(*seller.Peer, protocol::PostGoods, Listing(2, 4));
                    return reply ? std::optional(static_cast<int>(reply->err())) : std::nullopt;
                }
                case EOp::BuySystem:
                case EOp::BuyListing: {
                    const auto reply = Ask<protocol::MallBuyResp>(
                        *buyer.Peer, protocol::MallBuy,
                        c.Op == EOp::BuySystem ? Purchase(SystemBerries, protocol::System)
                                               : Purchase(listingsBefore.front(), protocol::Player));
                    if (!reply) {
                        return std::nullopt;
                    }
                    if (reply->err() != protocol::EErrorNone) {
                        EXPECT_EQ(reply->gold(), buyerBefore.gold()) << "a refusal tells the gold as it is";
                        EXPECT_EQ(reply->gem(), buyerBefore.gem());
                    }
                    return static_cast<int>(reply->err());
                }
                case EOp::Enter:
                    return static_cast<int>(Enter(*buyer.Peer, RoomId, roommsg::Normal).errorcode());
            }
            return std::nullopt;
        };
        {
            StoreFaults faults(settings.DatabasePath);
            faults.Fail(c.Point, c.On == EWho::Seller ? seller.Id : buyer.Id);
            EXPECT_EQ(attempt(), c.Refusal);
        }

        // The store is as before.
        const PlayerRecord sellerStored = *store->FindById(seller.Id);
        const PlayerRecord buyerStored = *store->FindById(buyer.Id);
        for (const auto& [before, after] :
             {std::pair{&storedSeller, &sellerStored}, {&storedBuyer, &buyerStored}}) {
            EXPECT_EQ(after->Version, before->Version) << before->Name;
            EXPECT_EQ(after->Gold, before->Gold) << before->Name;
            EXPECT_EQ(after->Gem, before->Gem) << before->Name;
            EXPECT_EQ(BagOf(after->BagData), BagOf(before->BagData)) << before->Name;
        }
        EXPECT_EQ(store->UnsoldGoods().size(), listingsBefore.size());
        EXPECT_EQ(store->PendingMails(seller.Id).size(), mailsBefore);

        // So is memory: the live records and the listings.
        EXPECT_EQ(ListingIds(*buyer.Peer), listingsBefore);
        const gatemsg::RoleData sellerAfter = TakeOver(seller);
        const gatemsg::RoleData buyerAfter = TakeOver(buyer);
        for (const auto& [before, after] :
             {std::pair{&sellerBefore, &sellerAfter}, {&buyerBefore, &buyerAfter}}) {
            EXPECT_EQ(after->gold(), before->gold()) << before->playername();
            EXPECT_EQ(after->gem(), before->gem()) << before->playername();
            EXPECT_EQ(after->spaceid(), before->spaceid()) << before->playername();
            EXPECT_EQ(BagOf(after->bagdata()), BagOf(before->bagdata())) << before->playername();
        }

        // Nothing was left half done: the same request goes through now.
        EXPECT_EQ(attempt(), c.Op == EOp::Enter ? static_cast<int>(roommsg::NonErr)
                                                : static_cast<int>(protocol::EErrorNone));
        if (c.Op == EOp::BuyListing) {
            const auto again =
                Ask<protocol::PublishGoodsResp>(*seller.Peer, protocol::PostGoods, Listing(1, 2));
            ASSERT_TRUE(again && again->err() == protocol::EErrorNone);
        }
    }
}

}  // namespace
}  // namespace sw::test
