// The local player's own state for the whole run: balances, health, hunger, thirst, online
// time, room, bag, level record and form, mirrored from what the server reports. The hub
// creates it from the login reply and every scene reads and changes the same object.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GateMsg.pb.h"
#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "config/Global.h"
#include "pbcomm.pb.h"
#include "player/OrderedDict.h"

namespace sw {

class RoleInfoData {
public:
    using Mails = google::protobuf::RepeatedPtrField<gatemsg::MailMsg>;

    // Builds the state from the login reply. Null (logged) when the bag or a mail does not
    // parse, or when the level tables of `global` hold no level: no half-built state remains.
    static std::unique_ptr<RoleInfoData> Create(const gatemsg::RoleData& infos, const Mails& mails,
                                                const Global& global = Global::Instance());

    // The level record chosen for the online time at creation or at the last Reset.
    const pbcfg::RoleLevelCfg& Cfg() const { return *cfg; }

    int Gold() const { return Infos.gold(); }
    void SetGold(int gold) { Infos.set_gold(gold); }
    int Gem() const { return Infos.gem(); }
    float Hunger() const { return Infos.hunger(); }
    void SetHunger(float hunger) { Infos.set_hunger(hunger); }
    float Thirst() const { return Infos.thirst(); }
    void SetThirst(float thirst) { Infos.set_thirst(thirst); }
    float Health() const { return Infos.curblood(); }
    const std::string& PlayerName() const { return Infos.playername(); }
    int RoomID() const { return Infos.spaceid(); }

    // Plain ratios to the level's maxima, not clamped.
    float HungerPrecent() const;
    float ThirstPrecent() const;
    float HealthPrecent() const;
    // Cooldowns of the current form in seconds, with a fixed margin of 0.5 s.
    float AttackCD() const;
    float OperateCD() const;

    // Starts the player over at level 0 with full bars, InitGold and the global table's
    // starting kit in the bag, as the server does on a restart.
    void Reset();
    void UpdateData(const protocol::UpdateRoleRes& data);
    void UpdateBlood(float v) { Infos.set_curblood(v); }
    void UpdateGoldGem(int gold, int gem);

    // Adds `count` (may be negative) to the entry of `prop`, creating it if needed; an entry
    // that ends at exactly 0 is removed, one below 0 stays.
    void AddBagItem(int prop, int count);
    // A bag entry as the server sends it (the login's bag, props gained): a prop id or count
    // below 1 is no entry (logged once, dropped, false); a prop the tables do not know is
    // kept, since the bag mirrors the server's, and logged once for that prop.
    bool AddServerBagItem(int prop, int count);
    // A bar of the login reply that is not finite or is far out of its range (a hostile
    // server) is shown full rather than carried into the HUD; logged once per bar.
    void KeepBarsFinite();
    // Takes `count` away only when HasProp(prop, count); an entry reaching 0 is removed.
    void SubBagItem(int prop, int count);
    bool HasProp(int prop, int count) const;
    // The live entry (later count changes show through it), or null.
    const pbcomm::PropItem* GetBagItem(int prop) const;
    // A shared view of the entry of `prop` that follows its count while the entry is in the bag
    // (UI cells hold it). When the entry leaves the bag the view keeps count 0, and a later entry
    // of the same type gets a new view. Null when the bag has no entry of `prop`.
    std::shared_ptr<const pbcomm::PropItem> ShareBagItem(int prop);
    // The state as a login reply's record would carry it now: Infos with the bag as it stands
    // (a session recording keeps it, and a replay starts from it).
    gatemsg::RoleData Snapshot() const;
    // The whole bag, prop type → item, in the order the entries were added.
    const OrderedDict<int, pbcomm::PropItem>& BagDict() const { return bagDict; }

    // One sale notice per mail of the login reply, in the mails' order.
    std::vector<gatemsg::GoldTransactionMsg> TransactionMsgs;
    // Set by the player role; FormNone until the local role exists.
    pbcomm::ERoleForm Form = pbcomm::FormNone;
    // The login record, changed in place by every update.
    gatemsg::RoleData Infos;

private:
    explicit RoleInfoData(const Global& global);
    bool IsZombie() const { return Form == pbcomm::FormZombie; }

    const Global& global;
    const pbcfg::RoleLevelCfg* cfg = nullptr;
    // May be null: the zombie table has no record for cfg's level.
    const pbcfg::ZombieLevelCfg* zombieCfg = nullptr;
    OrderedDict<int, pbcomm::PropItem> bagDict;
    // Views handed out by ShareBagItem, by prop type; only entries still in the bag.
    std::unordered_map<int, std::shared_ptr<pbcomm::PropItem>> shares;
    void SyncShare(int prop);
};

}  // namespace sw
