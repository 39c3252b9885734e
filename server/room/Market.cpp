/*
 * Pages through goods, puts players' goods up for sale and sells both those and the system's own.
 * Player listings live in `listings`, filled from the store at construction; system goods come
 * from the tables. Publishing and both ways of buying share one pattern: check everything, change
 * the records in memory, pass a copy to the account worker, and answer in the callback, which
 * reverses the memory change if storing failed. Publish and Buy need a session with a logged-in
 * player, because they dereference it untested.
 */
#include "server/room/Market.h"

#include "server/AccountWorker.h"
#include "server/NameRule.h"
#include "server/ServerFrame.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/Session.h"
#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace sw {

namespace {

constexpr std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();

// The callbacks below may run after the client has left, and the reply is then dropped. The result
// of Send is not passed on, so a caller cannot tell whether the reply was queued.
void Answer(Session& session, protocol::EClientMsg cmd, const google::protobuf::MessageLite& reply) {
    if (session.IsOpen()) {
        session.Send(static_cast<std::int16_t>(cmd), reply);
    }
}

// Adds (or, negative, takes) props in a record's bag; false when the bag is unreadable or short.
bool ChangeBag(PlayerRecord& record, std::int32_t prop, std::int32_t count) {
    // Works on an unpacked copy and packs it back only at the end, so a refusal leaves BagData as
    // it was. A count of -3 takes 3 of the prop.
    PlayerBag bag;
    if (!bag.Read(record.BagData)) {
        return false;
    }
    if (count >= 0) {
        bag.Add(prop, count);
    } else if (!bag.Take(prop, -count)) {
        return false;
    }
    record.BagData = bag.Write();
    return true;
}

}  // namespace

Market::Market(AccountWorker& accounts, const ServerTables& tables, const WorldTables& world, OnlineRecord online,
               BagChanged bagChanged)
    : accounts(accounts),
      tables(tables),
      world(world),
      online(std::move(online)),
      bagChanged(std::move(bagChanged)) {
    // Shared by the two callbacks: the first fills the list, the second moves it into `listings`.
    // Until the second has run, the market shows none of the stored goods. It captures `this`, so
    // the Market must still exist then.
    auto loaded = std::make_shared<std::vector<GoodsRecord>>();
    accounts.Submit([loaded](AccountStore& store) { *loaded = store.UnsoldGoods(); },
                    [this, loaded](bool) {
                        for (auto& goods : *loaded) {
                            listings.emplace(goods.Id, std::move(goods));
                        }
                    });
}

int Market::PageSize() const {
    const int size = tables.Global.mallitemcountinpage();
    return size > 0 ? size : 8;  // a table without a page size still pages
}

// Collects all goods of the requested kind first and then cuts one page out of them. MySale is the
// player listings filtered by seller. Another type leaves the list empty, which is still answered,
// with 1 as the last page.
protocol::MallDataResp Market::Page(const PlayerRecord& player, const protocol::ReqMallData& request) const {
    protocol::MallDataResp response;
    const int size = PageSize();
    std::vector<std::pair<std::int64_t, pbcomm::MallDataItem>> all;
    if (request.type() == protocol::System) {
        for (const auto& goods : world.Mall().list()) {
            all.emplace_back(goods.id(), goods.data());
        }
    } else if (request.type() == protocol::Player || request.type() == protocol::MySale) {
        for (const auto& [id, goods] : listings) {
            if (request.type() == protocol::MySale && goods.SellerId != player.Id) {
                continue;
            }
            pbcomm::MallDataItem item;
            item.set_prop(goods.Prop);
            item.set_count(goods.Count);
            item.set_price(goods.Price);
            item.set_seller(goods.SellerName);
            item.set_content(goods.Content);
            // Listings are priced in gold only, and BuyListing charges gold accordingly.
            item.set_pricetype(pbcomm::PriceGold);
            all.emplace_back(id, std::move(item));
        }
    }
    const int total = static_cast<int>(all.size());
    // Rounds up: 17 goods at 8 a page give (17 + 7) / 8 = 3 pages, the third holding just index
    // 16. A request for page 0 becomes page 1 and one for page 9 becomes page 3.
    const int lastPage = std::max(1, (total + size - 1) / size);
    const int page = std::clamp(request.page(), 1, lastPage);
    response.set_lastpage(lastPage);
    for (int i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        protocol::MallDataRespItem entry;
        entry.set_id(static_cast<std::int32_t>(all[static_cast<std::size_t>(i)].first));
        entry.set_data(all[static_cast<std::size_t>(i)].second.SerializeAsString());
        // A page is cut rather than sent in a frame the client would refuse.
        if (response.ByteSizeLong() + entry.ByteSizeLong() + 8 > ServerFrame::MaxPayload) {
            ServerLog::Error("market page cut at " + std::to_string(response.datas_size()) + " goods to fit a frame");
            break;
        }
        *response.add_datas() = std::move(entry);
    }
    return response;
}

void Market::Publish(Session& session, const protocol::PublishGoods& request) {
    PlayerRecord& seller = *session.State.Player;
    protocol::PublishGoodsResp response;
    const auto refuse = [&](protocol::EError error, const std::string& why) {
        ServerLog::Info(seller.Name + ": PostGoods refused: " + why);
        response.set_err(error);
        Answer(session, protocol::PostGoods, response);
    };
    // The count must be positive before it is negated further down: ChangeBag treats a positive
    // argument as an addition, so a count of -5 would hand out 5 props.
    if (request.count() < 1 || request.price() < 1) {
        return refuse(protocol::ErrorUnkonw, "count and price must be at least 1");
    }
    if (!world.Prop(request.prop())) {
        return refuse(protocol::ErrorUnkonw, "prop " + std::to_string(request.prop()) + " is not configured");
    }
    if (request.content().size() > MaxContentBytes || !NameRule::Utf16Length(request.content())) {
        return refuse(protocol::ErrorUnkonw, "description too long or not UTF-8");
    }
    // Unpacked here only to check it. ChangeBag unpacks the record again, and its result is not
    // tested because the checks here cover both of its refusals.
    PlayerBag bag;
    if (!bag.Read(seller.BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    if (bag.Count(request.prop()) < request.count()) {
        return refuse(protocol::ErrDontHaveProp, "not enough of prop " + std::to_string(request.prop()));
    }
    // The goods leave the bag now, so every later save of the record already lacks them.
    ChangeBag(seller, request.prop(), -request.count());
    bagChanged(session);
    // The id is still missing: the store assigns it, and the callback fills it in.
    GoodsRecord goods;
    goods.SellerId = seller.Id;
    goods.SellerName = seller.Name;
    goods.Prop = request.prop();
    goods.Count = request.count();
    goods.Price = request.price();
    goods.Content = request.content();
    // The task captures the record by value, with the goods already taken out, so the store works
    // on a snapshot while the session's own record can go on changing.
    accounts.ForSession(
        session,
        [record = seller, goods](AccountStore& store) {
            return store.PublishGoods(record, goods.Prop, goods.Count, goods.Price, goods.Content);
        },
        [this, goods](Session& owner, std::optional<std::optional<std::int64_t>> id) mutable {
            protocol::PublishGoodsResp reply;
            // Both the outer optional and the store's own result inside it must hold a value;
            // either one being empty counts as a failure.
            if (id && *id) {
                goods.Id = **id;
                ServerLog::Info(goods.SellerName + " put " + std::to_string(goods.Count) + " x prop " +
                                std::to_string(goods.Prop) + " on the market for " + std::to_string(goods.Price) +
                                " gold (goods " + std::to_string(goods.Id) + ")");
                // Filed only once it is stored, so nobody can buy goods that have no id in the
                // database yet.
                listings.emplace(goods.Id, goods);
                reply.set_err(protocol::EErrorNone);
            } else {
                ServerLog::Error(goods.SellerName + ": the listing could not be stored; the goods go back");
                // The session may have no player any more when the callback runs, and then there
                // is no record in memory to correct.
                if (owner.State.Player) {
                    ChangeBag(*owner.State.Player, goods.Prop, goods.Count);
                    bagChanged(owner);
                }
                reply.set_err(protocol::ErrorUnkonw);
            }
            Answer(owner, protocol::PostGoods, reply);
        });
}

// Checks the bag once for both kinds of goods, then passes the request on by type. The response
// starts out as a failure with the current gold and gems, so a refusal can send it with at most
// the error code changed. MySale is refused here.
void Market::Buy(Session& session, const protocol::ReqMallBuy& request) {
    PlayerRecord& buyer = *session.State.Player;
    protocol::MallBuyResp response;
    response.set_err(protocol::ErrorUnkonw);
    response.set_gold(buyer.Gold);
    response.set_gem(buyer.Gem);
    PlayerBag bag;
    if (!bag.Read(buyer.BagData)) {
        ServerLog::Info(buyer.Name + ": MallBuy refused: the stored bag is unreadable");
        return Answer(session, protocol::MallBuy, response);
    }
    if (request.type() == protocol::System) {
        return BuySystem(session, buyer, request, response);
    }
    if (request.type() == protocol::Player) {
        return BuyListing(session, buyer, request, response);
    }
    ServerLog::Info(buyer.Name + ": MallBuy refused: not a market one buys from");
    Answer(session, protocol::MallBuy, response);
}

void Market::BuySystem(Session& session, PlayerRecord& buyer, const protocol::ReqMallBuy& request,
                       protocol::MallBuyResp response) {
    const auto refuse = [&](protocol::EError error, const std::string& why) {
        ServerLog::Info(buyer.Name + ": MallBuy of system goods " + std::to_string(request.id()) + " refused: " + why);
        response.set_err(error);
        Answer(session, protocol::MallBuy, response);
    };
    const pbcfg::SystemMallItem* goods = world.MallItem(request.id());
    if (!goods) {
        return refuse(protocol::ErrorUnkonw, "no such goods");
    }
    // A copy, because the callback needs the prop, count and price again to answer or to reverse
    // the purchase.
    const pbcomm::MallDataItem item = goods->data();
    // A negative price would add money when it is subtracted below. A price of 0 is accepted and
    // makes the goods free.
    if (item.count() < 1 || item.price() < 0 || !world.Prop(item.prop())) {
        return refuse(protocol::ErrorUnkonw, "the goods are misconfigured");
    }
    const bool gems = item.pricetype() == pbcomm::PriceGem;
    // The client has one code for a short purse, whichever currency.
    if ((gems ? buyer.Gem : buyer.Gold) < item.price()) {
        return refuse(protocol::ErrDontHaveEnoughGold, gems ? "not enough gems" : "not enough gold");
    }
    PlayerBag bag;
    // The result is not tested because Buy has already refused an unreadable bag.
    bag.Read(buyer.BagData);
    // Compares without forming the sum, which could itself overflow. With 10 to add, a bag holding
    // 2147483637 still passes and one holding 2147483638 is refused.
    if (bag.Count(item.prop()) > MaxInt - item.count()) {
        return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
    }
    (gems ? buyer.Gem : buyer.Gold) -= item.price();
    ChangeBag(buyer, item.prop(), item.count());
    bagChanged(session);
    // The callback takes its own copy of the request's id, since `request` is a reference that may
    // be gone by the time it runs.
    accounts.ForSession(
        session, [record = buyer](AccountStore& store) { return store.SavePlayer(record); },
        [this, item, gems, id = request.id()](Session& owner, std::optional<bool> saved) {
            protocol::MallBuyResp reply;
            if (saved.value_or(false)) {
                reply.set_err(protocol::EErrorNone);
                reply.set_prop(item.prop());
                reply.set_count(item.count());
                reply.set_itemid(id);
            } else if (owner.State.Player) {
                // The amounts are reversed one by one instead of putting an old record back,
                // because the record may have changed since, for instance by gold from a sale, and
                // that change must survive.
                ServerLog::Error(owner.State.Player->Name + ": a purchase could not be stored and is undone");
                (gems ? owner.State.Player->Gem : owner.State.Player->Gold) += item.price();
                ChangeBag(*owner.State.Player, item.prop(), -item.count());
                bagChanged(owner);
            }
            if (owner.State.Player) {
                // Read from the record at this point, so the client sees the balance after the
                // purchase or after its reversal.
                reply.set_gold(owner.State.Player->Gold);
                reply.set_gem(owner.State.Player->Gem);
            }
            Answer(owner, protocol::MallBuy, reply);
        });
}

void Market::BuyListing(Session& session, PlayerRecord& buyer, const protocol::ReqMallBuy& request,
                        protocol::MallBuyResp response) {
    const auto refuse = [&](protocol::EError error, const std::string& why) {
        ServerLog::Info(buyer.Name + ": MallBuy of goods " + std::to_string(request.id()) + " refused: " + why);
        response.set_err(error);
        Answer(session, protocol::MallBuy, response);
    };
    const auto found = listings.find(request.id());
    if (found == listings.end()) {
        return refuse(protocol::ErrorUnkonw, "no such goods for sale");
    }
    // Copied because the erase below destroys the listing, while the store task and the callback
    // still need it.
    const GoodsRecord goods = found->second;
    if (goods.SellerId == buyer.Id) {
        return refuse(protocol::ErrorUnkonw, "the buyer's own goods");
    }
    if (buyer.Gold < goods.Price) {
        return refuse(protocol::ErrDontHaveEnoughGold, "not enough gold");
    }
    PlayerBag bag;
    bag.Read(buyer.BagData);
    if (bag.Count(goods.Prop) > MaxInt - goods.Count) {
        return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
    }
    // Null means there is no record in memory to credit. The sale still goes ahead, and the
    // seller's id and the price reach the store through CompletePurchase.
    PlayerRecord* seller = online ? online(goods.SellerId) : nullptr;
    // With a price of 100, a seller holding more than 2147483547 gold cannot be credited, so the
    // sale is refused before anything has changed.
    if (seller && seller->Gold > MaxInt - goods.Price) {
        return refuse(protocol::ErrorUnkonw, "the seller's gold would overflow");
    }
    // Applied in memory first: the listing is gone, the buyer has paid and holds the goods, an
    // online seller has its gold. The transaction below makes it all durable at once.
    listings.erase(found);
    buyer.Gold -= goods.Price;
    ChangeBag(buyer, goods.Prop, goods.Count);
    bagChanged(session);
    if (seller) {
        seller->Gold += goods.Price;
    }
    // The listing is already erased at this point, so a second buyer finds nothing while the store
    // is at work. The record passed on is the buyer's after payment, with the goods in the bag.
    accounts.ForSession(
        session,
        [record = buyer, goods](AccountStore& store) {
            return store.CompletePurchase(goods.Id, record, goods.SellerId, goods.Prop, goods.Price);
        },
        [this, goods](Session& owner, std::optional<bool> done) {
            protocol::MallBuyResp reply;
            if (done.value_or(false)) {
                ServerLog::Info((owner.State.Player ? owner.State.Player->Name : std::string("a buyer")) +
                                " bought goods " + std::to_string(goods.Id) + " of " + goods.SellerName + " for " +
                                std::to_string(goods.Price) + " gold");
                reply.set_err(protocol::EErrorNone);
                reply.set_prop(goods.Prop);
                reply.set_count(goods.Count);
                reply.set_itemid(static_cast<std::int32_t>(goods.Id));
            } else {
                ServerLog::Error("the purchase of goods " + std::to_string(goods.Id) + " could not be stored and is undone");
                // Puts the goods back under their old id, so they can be bought again.
                listings.emplace(goods.Id, goods);
                if (owner.State.Player) {
                    owner.State.Player->Gold += goods.Price;
                    ChangeBag(*owner.State.Player, goods.Prop, -goods.Count);
                    bagChanged(owner);
                }
                // Looked up afresh, because the seller may have left since the purchase began and
                // the earlier pointer could then point to a record that is gone.
                if (PlayerRecord* credited = online ? online(goods.SellerId) : nullptr) {
                    credited->Gold -= goods.Price;
                }
            }
            if (owner.State.Player) {
                reply.set_gold(owner.State.Player->Gold);
                reply.set_gem(owner.State.Player->Gem);
            }
            Answer(owner, protocol::MallBuy, reply);
        });
}

}  // namespace sw
