#include "server/room/Market.h"

#include "server/AccountStore.h"
#include "server/NameRule.h"
#include "server/ServerFrame.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/room/PlayerBag.h"
#include "server/room/WorldTables.h"

#include <algorithm>
#include <limits>

namespace sw {

namespace {

constexpr std::int32_t MaxInt = std::numeric_limits<std::int32_t>::max();

void Refused(const PlayerRecord& player, const std::string& what) {
    ServerLog::Info(player.Name + ": " + what);
}

}  // namespace

Market::Market(AccountStore& store, const ServerTables& tables, const WorldTables& world, OnlineRecord online)
    : store(store), tables(tables), world(world), online(std::move(online)) {}

int Market::PageSize() const {
    const int size = tables.Global.mallitemcountinpage();
    return size > 0 ? size : 8;  // a table without a page size still pages
}

protocol::MallDataResp Market::Page(const PlayerRecord& player, const protocol::ReqMallData& request) {
    protocol::MallDataResp response;
    const int size = PageSize();
    int total = 0;
    if (request.type() == protocol::System) {
        total = world.Mall().list_size();
    } else if (request.type() == protocol::Player) {
        total = store.CountGoods(0);
    } else if (request.type() == protocol::MySale) {
        total = store.CountGoods(player.Id);
    }
    const int lastPage = std::max(1, (total + size - 1) / size);
    const int page = std::clamp(request.page(), 1, lastPage);
    response.set_lastpage(lastPage);
    const int offset = (page - 1) * size;
    const auto add = [&](std::int64_t id, const pbcomm::MallDataItem& item) {
        protocol::MallDataRespItem entry;
        entry.set_id(static_cast<std::int32_t>(id));
        entry.set_data(item.SerializeAsString());
        // A page is cut rather than sent in a frame the client would refuse.
        if (response.ByteSizeLong() + entry.ByteSizeLong() + 8 > ServerFrame::MaxPayload) {
            ServerLog::Error("market page cut at " + std::to_string(response.datas_size()) + " goods to fit a frame");
            return false;
        }
        *response.add_datas() = std::move(entry);
        return true;
    };
    if (request.type() == protocol::System) {
        for (int i = offset; i < std::min(total, offset + size); ++i) {
            const auto& goods = world.Mall().list(i);
            if (!add(goods.id(), goods.data())) {
                break;
            }
        }
    } else if (request.type() == protocol::Player || request.type() == protocol::MySale) {
        const std::int64_t seller = request.type() == protocol::MySale ? player.Id : 0;
        for (const GoodsRecord& goods : store.ListGoods(seller, offset, size)) {
            pbcomm::MallDataItem item;
            item.set_prop(goods.Prop);
            item.set_count(goods.Count);
            item.set_price(goods.Price);
            item.set_seller(goods.SellerName);
            item.set_content(goods.Content);
            item.set_pricetype(pbcomm::PriceGold);
            if (!add(goods.Id, item)) {
                break;
            }
        }
    }
    return response;
}

protocol::PublishGoodsResp Market::Publish(PlayerRecord& seller, const protocol::PublishGoods& request) {
    protocol::PublishGoodsResp response;
    response.set_err(protocol::ErrorUnkonw);
    const auto refuse = [&](protocol::EError error, const std::string& why) {
        Refused(seller, "PostGoods refused: " + why);
        response.set_err(error);
        return response;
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
    if (!bag.Read(seller.BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    if (!bag.Take(request.prop(), request.count())) {
        return refuse(protocol::ErrDontHaveProp, "not enough of prop " + std::to_string(request.prop()));
    }
    PlayerRecord updated = seller;
    updated.BagData = bag.Write();
    const auto id = store.PublishGoods(updated, request.prop(), request.count(), request.price(), request.content());
    if (!id) {
        return refuse(protocol::ErrorUnkonw, "the listing could not be stored");
    }
    seller = std::move(updated);
    ServerLog::Info(seller.Name + " put " + std::to_string(request.count()) + " x prop " +
                    std::to_string(request.prop()) + " on the market for " + std::to_string(request.price()) +
                    " gold (goods " + std::to_string(*id) + ")");
    response.set_err(protocol::EErrorNone);
    return response;
}

protocol::MallBuyResp Market::Buy(PlayerRecord& buyer, const protocol::ReqMallBuy& request) {
    protocol::MallBuyResp response;
    response.set_err(protocol::ErrorUnkonw);
    response.set_gold(buyer.Gold);
    response.set_gem(buyer.Gem);
    const auto refuse = [&](protocol::EError error, const std::string& why) {
        Refused(buyer, "MallBuy of " + std::to_string(request.id()) + " refused: " + why);
        response.set_err(error);
        return response;
    };
    PlayerBag bag;
    if (!bag.Read(buyer.BagData)) {
        return refuse(protocol::ErrorUnkonw, "the stored bag is unreadable");
    }
    PlayerRecord updated = buyer;
    if (request.type() == protocol::System) {
        const pbcfg::SystemMallItem* goods = world.MallItem(request.id());
        if (!goods) {
            return refuse(protocol::ErrorUnkonw, "no such system goods");
        }
        const auto& item = goods->data();
        if (item.count() < 1 || item.price() < 0 || !world.Prop(item.prop())) {
            return refuse(protocol::ErrorUnkonw, "the system goods are misconfigured");
        }
        const bool gems = item.pricetype() == pbcomm::PriceGem;
        std::int32_t& purse = gems ? updated.Gem : updated.Gold;
        if (purse < item.price()) {
            return refuse(protocol::ErrDontHaveEnoughGold, gems ? "not enough gems" : "not enough gold");
        }
        if (bag.Count(item.prop()) > MaxInt - item.count()) {
            return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
        }
        purse -= item.price();
        bag.Add(item.prop(), item.count());
        updated.BagData = bag.Write();
        if (!store.SavePlayer(updated)) {
            return refuse(protocol::ErrorUnkonw, "the purchase could not be stored");
        }
        buyer = std::move(updated);
        response.set_prop(item.prop());
        response.set_count(item.count());
    } else if (request.type() == protocol::Player) {
        const auto goods = store.FindGoods(request.id());
        if (!goods || goods->Sold) {
            return refuse(protocol::ErrorUnkonw, "no such goods for sale");
        }
        if (goods->SellerId == buyer.Id) {
            return refuse(protocol::ErrorUnkonw, "the buyer's own goods");
        }
        if (updated.Gold < goods->Price) {
            return refuse(protocol::ErrDontHaveEnoughGold, "not enough gold");
        }
        if (bag.Count(goods->Prop) > MaxInt - goods->Count) {
            return refuse(protocol::ErrorUnkonw, "the bag cannot hold more of that prop");
        }
        PlayerRecord* seller = online ? online(goods->SellerId) : nullptr;
        std::optional<PlayerRecord> credited;
        if (seller) {
            if (seller->Gold > MaxInt - goods->Price) {
                return refuse(protocol::ErrorUnkonw, "the seller's gold would overflow");
            }
            credited = *seller;
            credited->Gold += goods->Price;
        }
        updated.Gold -= goods->Price;
        bag.Add(goods->Prop, goods->Count);
        updated.BagData = bag.Write();
        if (!store.CompletePurchase(goods->Id, updated, goods->SellerId, credited ? &*credited : nullptr, goods->Prop,
                                    goods->Price)) {
            return refuse(protocol::ErrorUnkonw, "the purchase could not be stored");
        }
        buyer = std::move(updated);
        if (seller) {
            seller->Gold = credited->Gold;
        }
        ServerLog::Info(buyer.Name + " bought goods " + std::to_string(goods->Id) + " of " + goods->SellerName +
                        " for " + std::to_string(goods->Price) + " gold");
        response.set_prop(goods->Prop);
        response.set_count(goods->Count);
    } else {
        return refuse(protocol::ErrorUnkonw, "not a market one buys from");
    }
    response.set_err(protocol::EErrorNone);
    response.set_gold(buyer.Gold);
    response.set_gem(buyer.Gem);
    response.set_itemid(request.id());
    return response;
}

}  // namespace sw
