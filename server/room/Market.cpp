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
#include <chrono>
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

// A refused purchase answers with the buyer's gold and gems as they are.
protocol::MallBuyResp Refusal(protocol::EError error, const PlayerRecord& buyer) {
    protocol::MallBuyResp response;
    response.set_err(error);
    response.set_gold(buyer.Gold);
    response.set_gem(buyer.Gem);
    return response;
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

Market::Market(AccountWorker& accounts, LiveRecords& records, const ServerTables& tables,
               const WorldTables& world, BagChanged bagChanged)
    : accounts(accounts), records(records), tables(tables), world(world), bagChanged(std::move(bagChanged)) {
    auto loaded = std::make_shared<std::vector<GoodsRecord>>();
    this->accounts.Submit([loaded](AccountStore& store) { *loaded = store.UnsoldGoods(); },
                          [this, loaded](bool) {
                              for (auto& goods : *loaded) {
                                  const std::int64_t id = goods.Id;
                                  listings.emplace(id, Listing{std::move(goods)});
                              }
                          });
}

void Market::SyncListings() {
    auto loaded = std::make_shared<std::vector<GoodsRecord>>();
    // In the worker's order: the read holds every write queued before it, and the completions of
    // those have run before this one; what is queued after it changes the listings after it.
    accounts.Submit([loaded](AccountStore& store) { *loaded = store.UnsoldGoods(); },
                    [this, loaded](bool durable) {
                        if (!durable) {
                            return;
                        }
                        std::map<std::int64_t, Listing> synced;
                        for (auto& goods : *loaded) {
                            const std::int64_t id = goods.Id;
                            const auto known = listings.find(id);
                            synced.emplace(id, known != listings.end() ? known->second : Listing{std::move(goods)});
                        }
                        listings = std::move(synced);
                    });
}

void Market::SoldElsewhere(std::int64_t goods, std::int64_t seller, std::int32_t earn) {
    // A purchase of the same goods under way here fails in its transaction; its completion
    // finds the listing gone.
    listings.erase(goods);
    records.Write(nullptr, {seller}, [this, goods, seller, earn]() -> std::optional<LiveRecords::Plan> {
        const std::shared_ptr<PlayerRecord> record = records.Find(seller);
        LiveRecords::Plan plan;
        // Nothing to write: the row holds the credit already. The write's turn orders the credit
        // after the seller's writes under way (a save made before it fails as stale and is made
        // again from this record), and a login that read the row before the credit waits for
        // it and reads again.
        plan.Work = [](AccountStore&) { return true; };
        plan.WritesRows = record != nullptr;
        plan.Done = [this, record, earn, goods](bool written) {
            // A read of the listings queued before this news (SyncListings, on another
            // shard's publication) may have run before the sale committed and put the goods
            // back; its completion ran before this one, in the worker's order.
            listings.erase(goods);
            if (written && record) {
                record->Gold = static_cast<std::int32_t>(
                    std::min<std::int64_t>(std::int64_t{record->Gold} + earn, MaxInt));
                ServerLog::Info(record->Name + " was paid " + std::to_string(earn) + " gold for goods " +
                                std::to_string(goods) + " sold on another server");
            }
        };
        return plan;
    });
}

int Market::PageSize() const {
    const int size = tables.Global.mallitemcountinpage();
    return size > 0 ? size : 8;  // a table without a page size still pages
}

protocol::MallDataResp Market::Page(const PlayerRecord& player, const protocol::ReqMallData& request) const {
    protocol::MallDataResp response;
    const int size = PageSize();
    std::vector<std::pair<std::int64_t, pbcomm::MallDataItem>> all;
    if (request.type() == protocol::System) {
        for (const auto& goods : world.Mall().list()) {
            all.emplace_back(goods.id(), goods.data());
        }
    } else if (request.type() == protocol::Player || request.type() == protocol::MySale) {
        // A listing whose purchase is being written is still for sale until it is durable.
        for (const auto& [id, listing] : listings) {
            const GoodsRecord& goods = listing.Goods;
            if (request.type() == protocol::MySale && goods.SellerId != player.Id) {
                continue;
            }
            pbcomm::MallDataItem item;
            item.set_prop(goods.Prop);
            item.set_count(goods.Count);
            item.set_price(goods.Price);
            item.set_seller(goods.SellerName);
            item.set_content(goods.Content);
            item.set_pricetype(pbcomm::PriceGold);
            all.emplace_back(id, std::move(item));
        }
    }
    const int total = static_cast<int>(all.size());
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
    records.Write(&session, {session.State.Player->Id},
                  [this, self = session.shared_from_this(), request] { return PlanPublish(*self, request); });
}

std::optional<LiveRecords::Plan> Market::PlanPublish(Session& session,
                                                     const protocol::PublishGoods& request) {
    if (!session.IsOpen() || !session.State.Player) {
        return std::nullopt;  // closed while the record was busy: nothing done, nobody to answer
    }
    const std::shared_ptr<PlayerRecord> seller = session.State.Player;
    const auto refuse = [&](protocol::EError error,
                            const std::string& why) -> std::optional<LiveRecords::Plan> {
        ServerLog::Info(seller->Name + ": PostGoods refused: " + why);
        protocol::PublishGoodsResp response;
        response.set_err(error);
        Answer(session, protocol::PostGoods, response);
        return std::nullopt;
    };
    if (request.count() < 1 || request.price() < 1) {
        return refuse(protocol::ErrorUnkonw, "count and price must be at least 1");
    }
    if (!world.Prop(request.prop())) {
        return refuse(protocol::ErrorUnkonw, "prop " + std::to_string(request.prop()) + " is not configured");
    }
    if (request.content().size() > MaxContentBytes || !NameRule::Utf16Length(request.content())) {
        return refuse(protocol::ErrorUnkonw, "description too long or not UTF-8");
    }
    PlayerBag bag;
    if (!bag.Read(seller->BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    if (bag.Count(request.prop()) < request.count()) {
        return refuse(protocol::ErrDontHaveProp, "not enough of prop " + std::to_string(request.prop()));
    }
    GoodsRecord goods;
    goods.SellerId = seller->Id;
    goods.SellerName = seller->Name;
    goods.Prop = request.prop();
    goods.Count = request.count();
    goods.Price = request.price();
    goods.Content = request.content();
    // The stored row leaves the goods out in the same transaction that lists them.
    PlayerRecord stored = *seller;
    ChangeBag(stored, goods.Prop, -goods.Count);
    auto id = std::make_shared<std::optional<std::int64_t>>();
    LiveRecords::Plan plan;
    plan.Work = [stored = std::move(stored), goods, id](AccountStore& store) {
        *id = store.PublishGoods(stored, goods.Prop, goods.Count, goods.Price, goods.Content);
        return id->has_value();
    };
    plan.Done = [this, self = session.shared_from_this(), seller, goods, id](bool written) mutable {
        protocol::PublishGoodsResp reply;
        reply.set_err(protocol::ErrorUnkonw);
        if (!written) {
            ServerLog::Error(goods.SellerName + ": the listing of " + std::to_string(goods.Count) +
                             " x prop " + std::to_string(goods.Prop) +
                             " could not be stored; nothing changed");
            return Answer(*self, protocol::PostGoods, reply);
        }
        goods.Id = **id;
        listings.emplace(goods.Id, Listing{goods});
        // The connection sent nothing while the write was under way and room rules take no
        // props on their own, so the goods are still in the bag.
        if (!ChangeBag(*seller, goods.Prop, -goods.Count)) {
            ServerLog::Error(goods.SellerName + ": the bag lost the goods " + std::to_string(goods.Id) +
                             " while they were being listed");
        }
        bagChanged(*self);
        ServerLog::Info(goods.SellerName + " put " + std::to_string(goods.Count) + " x prop " +
                        std::to_string(goods.Prop) + " on the market for " + std::to_string(goods.Price) +
                        " gold (goods " + std::to_string(goods.Id) + ")");
        reply.set_err(protocol::EErrorNone);
        Answer(*self, protocol::PostGoods, reply);
    };
    return plan;
}

void Market::Buy(Session& session, const protocol::ReqMallBuy& request) {
    const PlayerRecord& buyer = *session.State.Player;
    if (request.type() != protocol::System && request.type() != protocol::Player) {
        ServerLog::Info(buyer.Name + ": MallBuy refused: not a market one buys from");
        protocol::MallBuyResp response;
        response.set_err(protocol::ErrorUnkonw);
        response.set_gold(buyer.Gold);
        response.set_gem(buyer.Gem);
        return Answer(session, protocol::MallBuy, response);
    }
    std::vector<std::int64_t> touched{buyer.Id};
    std::int64_t seller = 0;
    if (request.type() == protocol::Player) {
        // The seller's record is written too; a listing that is gone is refused when planned.
        if (const auto found = listings.find(request.id()); found != listings.end()) {
            seller = found->second.Goods.SellerId;
            touched.push_back(seller);
        }
    }
    const auto asked = std::chrono::steady_clock::now();
    records.Write(&session, std::move(touched), [this, self = session.shared_from_this(), request, seller, asked] {
        if (!self->IsOpen() || !self->State.Player) {
            return std::optional<LiveRecords::Plan>();  // closed while the records were busy
        }
        auto plan = request.type() == protocol::System ? PlanBuySystem(*self, request)
                                                       : PlanBuyListing(*self, request, seller);
        if (plan) {
            // A purchase's time, from its request to its answer once the transaction is durable.
            plan->Done = [this, asked, done = std::move(plan->Done)](bool written) {
                done(written);
                if (written) purchaseTimes.Observe(std::chrono::steady_clock::now() - asked);
            };
        }
        return plan;
    });
}

std::optional<LiveRecords::Plan> Market::PlanBuySystem(Session& session,
                                                       const protocol::ReqMallBuy& request) {
    const std::shared_ptr<PlayerRecord> buyer = session.State.Player;
    const auto refuse = [&](protocol::EError error,
                            const std::string& why) -> std::optional<LiveRecords::Plan> {
        ServerLog::Info(buyer->Name + ": MallBuy of system goods " + std::to_string(request.id()) +
                        " refused: " + why);
        Answer(session, protocol::MallBuy, Refusal(error, *buyer));
        return std::nullopt;
    };
    PlayerBag bag;
    if (!bag.Read(buyer->BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    const pbcfg::SystemMallItem* goods = world.MallItem(request.id());
    if (!goods) {
        return refuse(protocol::ErrorUnkonw, "no such goods");
    }
    const pbcomm::MallDataItem item = goods->data();
    if (item.count() < 1 || item.price() < 0 || !world.Prop(item.prop())) {
        return refuse(protocol::ErrorUnkonw, "the goods are misconfigured");
    }
    const bool gems = item.pricetype() == pbcomm::PriceGem;
    // The client has one code for a short purse, whichever currency.
    if ((gems ? buyer->Gem : buyer->Gold) < item.price()) {
        return refuse(protocol::ErrDontHaveEnoughGold, gems ? "not enough gems" : "not enough gold");
    }
    if (bag.Count(item.prop()) > MaxInt - item.count()) {
        return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
    }
    // One change, made to the stored row now and to the live record once that is durable.
    const auto change = [item, gems](PlayerRecord& record) {
        (gems ? record.Gem : record.Gold) -= item.price();
        return ChangeBag(record, item.prop(), item.count());
    };
    PlayerRecord stored = *buyer;
    change(stored);
    LiveRecords::Plan plan;
    plan.Work = [stored = std::move(stored)](AccountStore& store) { return store.SavePlayer(stored); };
    plan.Done = [this, self = session.shared_from_this(), buyer, item, change,
                 id = request.id()](bool written) {
        protocol::MallBuyResp reply = Refusal(protocol::ErrorUnkonw, *buyer);
        if (!written) {
            ServerLog::Error(buyer->Name + ": the purchase of system goods " + std::to_string(id) +
                             " could not be stored; nothing changed");
            return Answer(*self, protocol::MallBuy, reply);
        }
        change(*buyer);
        bagChanged(*self);
        reply.set_err(protocol::EErrorNone);
        reply.set_prop(item.prop());
        reply.set_count(item.count());
        reply.set_itemid(id);
        reply.set_gold(buyer->Gold);
        reply.set_gem(buyer->Gem);
        Answer(*self, protocol::MallBuy, reply);
    };
    return plan;
}

std::optional<LiveRecords::Plan> Market::PlanBuyListing(Session& session, const protocol::ReqMallBuy& request,
                                                        std::int64_t heldSeller) {
    const std::shared_ptr<PlayerRecord> buyer = session.State.Player;
    const auto refuse = [&](protocol::EError error,
                            const std::string& why) -> std::optional<LiveRecords::Plan> {
        ServerLog::Info(buyer->Name + ": MallBuy of goods " + std::to_string(request.id()) +
                        " refused: " + why);
        Answer(session, protocol::MallBuy, Refusal(error, *buyer));
        return std::nullopt;
    };
    PlayerBag bag;
    if (!bag.Read(buyer->BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    const auto found = listings.find(request.id());
    // Pending: another buyer's purchase of it is being written. A listing that appeared after
    // the request was queued has a seller whose record this write does not hold.
    if (found == listings.end() || found->second.Pending || found->second.Goods.SellerId != heldSeller) {
        return refuse(protocol::ErrorUnkonw, "no such goods for sale");
    }
    const GoodsRecord goods = found->second.Goods;
    if (goods.SellerId == buyer->Id) {
        return refuse(protocol::ErrorUnkonw, "the buyer's own goods");
    }
    if (buyer->Gold < goods.Price) {
        return refuse(protocol::ErrDontHaveEnoughGold, "not enough gold");
    }
    if (bag.Count(goods.Prop) > MaxInt - goods.Count) {
        return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
    }
    // A seller in play is credited in memory too once the sale is durable; one who is not has
    // only its stored gold raised, in SQL (which refuses a sum beyond int32 and so the sale).
    const std::shared_ptr<PlayerRecord> seller = records.Find(goods.SellerId);
    if (seller && seller->Gold > MaxInt - goods.Price) {
        return refuse(protocol::ErrorUnkonw, "the seller's gold would overflow");
    }
    found->second.Pending = true;
    const auto change = [goods](PlayerRecord& record) {
        record.Gold -= goods.Price;
        return ChangeBag(record, goods.Prop, goods.Count);
    };
    PlayerRecord stored = *buyer;
    change(stored);
    LiveRecords::Plan plan;
    plan.Work = [stored = std::move(stored), goods](AccountStore& store) {
        return store.CompletePurchase(goods.Id, stored, goods.SellerId, goods.Prop, goods.Price);
    };
    plan.Done = [this, self = session.shared_from_this(), buyer, seller, goods, change](bool written) {
        protocol::MallBuyResp reply = Refusal(protocol::ErrorUnkonw, *buyer);
        const auto listing = listings.find(goods.Id);
        if (!written) {
            ServerLog::Error("the purchase of goods " + std::to_string(goods.Id) + " by " + buyer->Name +
                             " could not be stored; nothing changed");
            if (listing != listings.end()) {
                listing->second.Pending = false;  // for sale again
            }
            return Answer(*self, protocol::MallBuy, reply);
        }
        if (listing != listings.end()) {
            listings.erase(listing);
        }
        change(*buyer);
        bagChanged(*self);
        if (seller) {
            seller->Gold += goods.Price;
        }
        ServerLog::Info(buyer->Name + " bought goods " + std::to_string(goods.Id) + " of " +
                        goods.SellerName + " for " + std::to_string(goods.Price) + " gold");
        reply.set_err(protocol::EErrorNone);
        reply.set_prop(goods.Prop);
        reply.set_count(goods.Count);
        reply.set_itemid(static_cast<std::int32_t>(goods.Id));
        reply.set_gold(buyer->Gold);
        reply.set_gem(buyer->Gem);
        Answer(*self, protocol::MallBuy, reply);
    };
    return plan;
}

}  // namespace sw
