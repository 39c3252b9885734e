// The market: the system's standing goods (system_mall_cfg) and goods published by players,
// bought for gold or gems, listed by pages of GlobalConfig.MallItemCountInPage. A published
// prop leaves the seller's bag into the listing; a purchase pays the seller and leaves it a
// mail (delivered at its next login).
//
// The network thread keeps the unsold listings in memory, so every check is made there and at
// once; the change is then applied to the records in memory and written by the database worker
// as one transaction (a purchase: goods sold, buyer's record, seller's gold, mail). Any save of
// a record queued later carries the change too, so a server killed at any point creates or loses
// no gold and no prop. A transaction that fails is undone in memory and answered as a refusal;
// the answer of one that succeeds goes out once it is durable.
#pragma once

#include "server/AccountStore.h"
#include "server/PlayerRecord.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <functional>
#include <map>

namespace sw {

class AccountWorker;
class ServerTables;
class Session;
class WorldTables;

class Market {
public:
    // The in-memory record of a logged-in account (written to the database by its session's
    // saves), or nullptr when the account is not logged in.
    using OnlineRecord = std::function<PlayerRecord*(std::int64_t accountId)>;
    // Tells the room world of a session that its record's bag changed.
    using BagChanged = std::function<void(Session&)>;
    // Longest description of a player's goods, in bytes of UTF-8, so a page always fits a frame.
    static constexpr std::size_t MaxContentBytes = 90;

    // Every reference must outlive the market. Starts loading the unsold listings on the worker;
    // they are known once that completion ran on the network thread (before any later work).
    Market(AccountWorker& accounts, const ServerTables& tables, const WorldTables& world, OnlineRecord online,
           BagChanged bagChanged);

    protocol::MallDataResp Page(const PlayerRecord& player, const protocol::ReqMallData& request) const;
    // Both answer on their command (PostGoods, MallBuy) to the session.
    void Publish(Session& session, const protocol::PublishGoods& request);
    void Buy(Session& session, const protocol::ReqMallBuy& request);

    std::size_t Listed() const { return listings.size(); }

private:
    int PageSize() const;
    void BuySystem(Session& session, PlayerRecord& buyer, const protocol::ReqMallBuy& request,
                   protocol::MallBuyResp response);
    void BuyListing(Session& session, PlayerRecord& buyer, const protocol::ReqMallBuy& request,
                    protocol::MallBuyResp response);

    AccountWorker& accounts;
    const ServerTables& tables;
    const WorldTables& world;
    OnlineRecord online;
    BagChanged bagChanged;
    std::map<std::int64_t, GoodsRecord> listings;  // unsold, by id (= publishing order)
};

}  // namespace sw
