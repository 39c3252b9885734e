// The market: the system's standing goods (system_mall_cfg) and goods published by players,
// bought for gold or gems, listed by pages of GlobalConfig.MallItemCountInPage. A published
// prop leaves the seller's bag into the listing; a purchase pays the seller and leaves it a
// mail (delivered at its next login). Every change is one database transaction, so a server
// killed mid-purchase creates or loses no gold and no prop. Network thread only.
#pragma once

#include "server/PlayerRecord.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <functional>

namespace sw {

class AccountStore;
class ServerTables;
class WorldTables;

class Market {
public:
    // The in-memory record of a logged-in account (written through to the database by its
    // session), or nullptr when the account is not logged in.
    using OnlineRecord = std::function<PlayerRecord*(std::int64_t accountId)>;
    // Longest description of a player's goods, in bytes of UTF-8, so a page always fits a frame.
    static constexpr std::size_t MaxContentBytes = 90;

    // Every reference must outlive the market.
    Market(AccountStore& store, const ServerTables& tables, const WorldTables& world, OnlineRecord online);

    protocol::MallDataResp Page(const PlayerRecord& player, const protocol::ReqMallData& request);
    // On success the seller's record (gold and BagData) has changed and is stored.
    protocol::PublishGoodsResp Publish(PlayerRecord& seller, const protocol::PublishGoods& request);
    // On success the buyer's record (and an online seller's) has changed and is stored.
    protocol::MallBuyResp Buy(PlayerRecord& buyer, const protocol::ReqMallBuy& request);

private:
    int PageSize() const;

    AccountStore& store;
    const ServerTables& tables;
    const WorldTables& world;
    OnlineRecord online;
};

}  // namespace sw
