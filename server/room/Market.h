// The market: the system's standing goods (system_mall_cfg) and goods published by players,
// bought for gold or gems, listed by pages of GlobalConfig.MallItemCountInPage. A published
// prop leaves the seller's bag into the listing; a purchase pays the seller and leaves it a
// mail (delivered at its next login).
//
// The network thread keeps the unsold listings in memory, so every check is made there and at
// once. A publication or purchase is one write of the records it touches (LiveRecords::Write):
// planned once no other write of them is under way, checked against the live records then, a
// listing being bought marked pending (no second buyer gets it meanwhile), and written by the
// database worker as one transaction (a purchase: goods sold, buyer's record, seller's gold,
// mail). Only once that transaction is durable do the records in memory and the listings
// change, and the answer goes out; a transaction that fails changed nothing in memory (the
// listing is for sale again) and is answered as a refusal. A server killed at any point creates
// or loses no gold and no prop.
#pragma once

#include "server/AccountStore.h"
#include "server/LatencyHistogram.h"
#include "server/LiveRecords.h"
#include "server/PlayerRecord.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace sw {

class AccountWorker;
class LiveRecords;
class ServerTables;
class Session;
class WorldTables;

class Market {
public:
    // Tells the room world of a session that its record's bag changed.
    using BagChanged = std::function<void(Session&)>;
    // Longest description of a player's goods, in bytes of UTF-8, so a page always fits a frame.
    static constexpr std::size_t MaxContentBytes = 90;

    // Every reference must outlive the market. Starts loading the unsold listings on the worker;
    // they are known once that completion ran on the network thread (before any later work).
    Market(AccountWorker& accounts, LiveRecords& records, const ServerTables& tables,
           const WorldTables& world, BagChanged bagChanged);

    protocol::MallDataResp Page(const PlayerRecord& player, const protocol::ReqMallData& request) const;
    // Both answer on their command (PostGoods, MallBuy) to the session.
    void Publish(Session& session, const protocol::PublishGoods& request);
    void Buy(Session& session, const protocol::ReqMallBuy& request);

    // News from the other servers of a cluster (ClusterEvents), on the network thread.
    // Reads the unsold goods again and makes the listings the same (keeping the purchases under
    // way here): goods published elsewhere appear, goods sold elsewhere go.
    void SyncListings();
    // Goods sold on another server: they leave the listings, and a seller in play here gets the
    // gold the purchase raised its stored row by (a write of its record, so the live record's
    // version follows the row's and its next save is not refused as stale).
    void SoldElsewhere(std::int64_t goods, std::int64_t seller, std::int32_t earn);

    std::size_t Listed() const { return listings.size(); }

    // Purchases answered as done, from the request to the answer (the transaction committed).
    static constexpr double PurchaseBounds[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
    const LatencyHistogram& PurchaseTimes() const { return purchaseTimes; }

private:
    struct Listing {
        GoodsRecord Goods;
        bool Pending = false;  // a purchase of it is being written
    };

    int PageSize() const;
    // The checks and the transaction of each, planned when the records are free; nullopt when
    // refused (answered already).
    std::optional<LiveRecords::Plan> PlanPublish(Session& session, const protocol::PublishGoods& request);
    std::optional<LiveRecords::Plan> PlanBuySystem(Session& session, const protocol::ReqMallBuy& request);
    // `heldSeller`: the seller whose record the write holds (the listing's at the request).
    std::optional<LiveRecords::Plan> PlanBuyListing(Session& session, const protocol::ReqMallBuy& request,
                                                    std::int64_t heldSeller);

    AccountWorker& accounts;
    LiveRecords& records;
    LatencyHistogram purchaseTimes{PurchaseBounds};
    const ServerTables& tables;
    const WorldTables& world;
    BagChanged bagChanged;
    std::map<std::int64_t, Listing> listings;  // unsold, by id (= publishing order)
};

}  // namespace sw
