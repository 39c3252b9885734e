// The role rules of "role_cfg": the human levels, climbed by time online, and the zombie
// levels that mirror them. Kept by Global as RoleLevelConfig.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "PbCfg.pb.h"

namespace sw {

class RoleLevelData {
public:
    // No levels: GetCfg gives null. Only Global holds one of these before loading.
    RoleLevelData() = default;
    // Parses the asset bytes as one RoleCfg. Fails on bytes that do not parse, on a table
    // without any human level, and on two zombie records of one level.
    static std::optional<RoleLevelData> FromBytes(std::string_view bytes, std::string& error);

    // The whole role record (cooldowns, zombie top speed, ...).
    const pbcfg::RoleCfg& Cfg() const { return cfg; }

    // The human level for an online time in seconds: the first record, in table order, whose
    // [OnlineMinute, MaxOnlineMinute) holds the minutes; otherwise the highest level.
    const pbcfg::RoleLevelCfg* GetCfg(float onlineTime) const;
    // The zombie record of `level`, or null.
    const pbcfg::ZombieLevelCfg* GetZombieCfg(int level) const;

private:
    pbcfg::RoleCfg cfg;
    // Positions into cfg.LevelCfg / cfg.ZombieLevelCfgs, so the holder can be moved freely.
    int maxLevelCfg = -1;
    std::unordered_map<int, int> zombieCfgDict;
};

}  // namespace sw
