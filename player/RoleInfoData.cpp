#include "player/RoleInfoData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/ParseRecord.h"
#include "platform/core/Log.h"
#include "platform/core/LogOnce.h"

namespace sw {

namespace {

// Counts come from the server; a sum beyond int32 saturates instead of overflowing.
int SaturatingAdd(int a, std::int64_t b) {
    // The sum is taken in 64 bits: 2147483647 plus 1 gives 2147483648 here, and the clamp brings
    // it back to 2147483647.
    const std::int64_t sum = a + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
}

}  // namespace

RoleInfoData::RoleInfoData(const Global& globalData) : global(globalData) {}

std::unique_ptr<RoleInfoData> RoleInfoData::Create(const gatemsg::RoleData& infos, const Mails& mails,
                                                   const Global& global) {
    std::unique_ptr<RoleInfoData> data(new RoleInfoData(global));
    data->Infos = infos;

    pbcfg::Bag bag;
    if (!ParseRecord(infos.bagdata(), bag)) {
        Log::Error("role data: BagData does not parse as pbcfg.Bag");
        return nullptr;
    }
    // The map keys are ignored: each item is filed under its own Type. Two values of one type
    // (never sent by the server) add their counts; a type whose sum is below 1 is no entry.
    std::vector<std::pair<int, std::int64_t>> sums;
    for (const auto& [key, item] : bag.list()) {
        const int type = item.type();
        auto same = std::find_if(sums.begin(), sums.end(), [type](const auto& sum) { return sum.first == type; });
        if (same == sums.end()) sums.emplace_back(type, item.count());
        else same->second += item.count();
    }
    for (const auto& [prop, count] : sums) {
        if (count == 0) continue;  // what one value added another took away
        data->AddServerBagItem(prop, SaturatingAdd(0, count));
    }

    if (!std::isfinite(infos.onlinetime()) || infos.onlinetime() < 0) {
        LogErrorOnce("role data online time", "role data: online time " + std::to_string(infos.onlinetime()) +
                                                  " is not a time; taken as 0");
        data->Infos.set_onlinetime(0);
    }
    data->cfg = global.RoleLevelConfig.GetCfg(data->Infos.onlinetime());
    if (data->cfg == nullptr) {
        Log::Error("role data: the role table holds no level");
        return nullptr;
    }
    data->zombieCfg = global.RoleLevelConfig.GetZombieCfg(data->cfg->level());
    data->KeepBarsFinite();

    for (const auto& mail : mails) {
        gatemsg::GoldTransactionMsg msg;
        if (!ParseRecord(mail.content(), msg)) {
            Log::Error("role data: a mail does not parse as gatemsg.GoldTransactionMsg");
            return nullptr;
        }
        data->TransactionMsgs.push_back(std::move(msg));
    }
    return data;
}

float RoleInfoData::HungerPrecent() const {
    return Hunger() / cfg->maxhunger();
}

float RoleInfoData::ThirstPrecent() const {
    return Thirst() / cfg->maxthirst();
}

float RoleInfoData::HealthPrecent() const {
    // Without a zombie record for the level the human maximum stands in.
    if (IsZombie() && zombieCfg != nullptr) return Health() / zombieCfg->maxblood();
    return Health() / cfg->maxblood();
}

float RoleInfoData::AttackCD() const {
    const auto& roleCfg = global.RoleLevelConfig.Cfg();
    return (IsZombie() ? roleCfg.zombieattackcd() : roleCfg.humanattackcd()) + 0.5f;
}

float RoleInfoData::OperateCD() const {
    const auto& roleCfg = global.RoleLevelConfig.Cfg();
    return (IsZombie() ? roleCfg.zombieoperatecd() : roleCfg.humanoperatecd()) + 0.5f;
}

void RoleInfoData::Reset() {
    Infos.set_onlinetime(0.0f);
    if (const auto* first = global.RoleLevelConfig.GetCfg(0.0f)) cfg = first;
    Infos.set_curblood(cfg->maxblood());
    Infos.set_thirst(cfg->maxthirst());
    Infos.set_hunger(cfg->maxhunger());
    Infos.set_gold(global.GBConfig.initgold());
    bagDict.Clear();
    for (auto& [prop, share] : shares) share->set_count(0);
    shares.clear();
    // The server starts the bag over with the same table's kit.
    for (const pbcomm::PropItem& item : global.GBConfig.startkit()) AddServerBagItem(item.type(), item.count());
}

void RoleInfoData::UpdateData(const protocol::UpdateRoleRes& data) {
    Infos.set_curblood(data.curblood());
    Infos.set_thirst(data.thirst());
    Infos.set_hunger(data.hunger());
    Infos.set_onlinetime(data.onlinetime());
}

void RoleInfoData::UpdateGoldGem(int gold, int gem) {
    Infos.set_gold(gold);
    Infos.set_gem(gem);
}

void RoleInfoData::AddBagItem(int prop, int count) {
    pbcomm::PropItem* item = bagDict.Find(prop);
    if (item == nullptr) {
        pbcomm::PropItem fresh;
        fresh.set_type(prop);
        // Add returns the stored entry, whose address stays fixed, so the count set below lands in
        // the bag and not in the moved-from fresh.
        item = &bagDict.Add(prop, std::move(fresh));
    }
    item->set_count(SaturatingAdd(item->count(), count));
    // This also drops an entry just created for a count of 0. After the removal item dangles,
    // which is why SyncShare looks the entry up again.
    if (item->count() == 0) bagDict.Remove(prop);
    SyncShare(prop);
}

void RoleInfoData::KeepBarsFinite() {
    if (cfg == nullptr) return;
    const float health = IsZombie() && zombieCfg != nullptr ? zombieCfg->maxblood() : cfg->maxblood();
    struct Bar {
        const char* name;
        float value;
        float max;
        void (gatemsg::RoleData::*set)(float);
    };
    const Bar bars[] = {{"health", Infos.curblood(), health, &gatemsg::RoleData::set_curblood},
                        {"hunger", Infos.hunger(), cfg->maxhunger(), &gatemsg::RoleData::set_hunger},
                        {"thirst", Infos.thirst(), cfg->maxthirst(), &gatemsg::RoleData::set_thirst}};
    for (const Bar& bar : bars) {
        // Twice the level's maximum is as far as a bar can be past it; beyond is not a bar.
        if (std::isfinite(bar.value) && bar.value >= -bar.max && bar.value <= 2 * bar.max) continue;
        LogErrorOnce(std::string("role data ") + bar.name,
                     std::string("role data: ") + bar.name + " " + std::to_string(bar.value) +
                         " is not a bar; shown full");
        (Infos.*bar.set)(bar.max);
    }
}

bool RoleInfoData::AddServerBagItem(int prop, int count) {
    if (prop < 1 || count < 1) {
        LogErrorOnce("bag entry below 1", "bag entry of prop " + std::to_string(prop) + " x " +
                                              std::to_string(count) + " dropped: ids and counts start at 1");
        return false;
    }
    if (global.PropConfig.GetCfg(prop) == nullptr)
        LogErrorOnce("bag prop " + std::to_string(prop),
                     "bag entry of prop " + std::to_string(prop) + " kept: the tables do not know the prop");
    AddBagItem(prop, count);
    return true;
}

void RoleInfoData::SubBagItem(int prop, int count) {
    // HasProp is false for a missing entry too, so the Find below cannot return null.
    if (!HasProp(prop, count)) return;
    pbcomm::PropItem* item = bagDict.Find(prop);
    // The count is widened before the minus because the negative of INT_MIN does not fit an int.
    item->set_count(SaturatingAdd(item->count(), -static_cast<std::int64_t>(count)));
    if (item->count() == 0) bagDict.Remove(prop);
    SyncShare(prop);
}

gatemsg::RoleData RoleInfoData::Snapshot() const {
    gatemsg::RoleData data = Infos;
    pbcfg::Bag bag;
    for (const auto& [prop, item] : bagDict) (*bag.mutable_list())[prop] = item;
    data.set_bagdata(bag.SerializeAsString());
    return data;
}

bool RoleInfoData::HasProp(int prop, int count) const {
    const pbcomm::PropItem* item = bagDict.Find(prop);
    return item != nullptr && item->count() >= count;
}

const pbcomm::PropItem* RoleInfoData::GetBagItem(int prop) const {
    return bagDict.Find(prop);
}

std::shared_ptr<const pbcomm::PropItem> RoleInfoData::ShareBagItem(int prop) {
    const pbcomm::PropItem* item = bagDict.Find(prop);
    if (item == nullptr) return nullptr;
    auto& share = shares[prop];
    if (!share) share = std::make_shared<pbcomm::PropItem>(*item);
    return share;
}

// Runs after the bag has changed: whether the entry is still there decides between copying its
// count and retiring the view.
void RoleInfoData::SyncShare(int prop) {
    auto it = shares.find(prop);
    if (it == shares.end()) return;
    if (const pbcomm::PropItem* item = bagDict.Find(prop)) {
        it->second->set_count(item->count());
        return;
    }
    it->second->set_count(0);
    shares.erase(it);
}

}  // namespace sw
