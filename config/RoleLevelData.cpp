#include "config/RoleLevelData.h"

#include "config/ParseRecord.h"

namespace sw {

std::optional<RoleLevelData> RoleLevelData::FromBytes(std::string_view bytes, std::string& error) {
    RoleLevelData data;
    if (!ParseRecord(bytes, data.cfg)) {
        error = "bytes do not parse as pbcfg.RoleCfg";
        return std::nullopt;
    }
    const auto& levels = data.cfg.levelcfg();
    if (levels.empty()) {
        // Without a level the player state has no maxima to measure health, hunger and thirst by.
        error = "no human level records (LevelCfg is empty)";
        return std::nullopt;
    }
    data.maxLevelCfg = 0;
    for (int i = 1; i < levels.size(); ++i) {
        // Strictly greater: of equal highest levels the first listed stays the fallback.
        if (levels.Get(i).level() > levels.Get(data.maxLevelCfg).level()) data.maxLevelCfg = i;
    }
    const auto& zombies = data.cfg.zombielevelcfgs();
    for (int i = 0; i < zombies.size(); ++i) {
        if (!data.zombieCfgDict.emplace(zombies.Get(i).level(), i).second) {
            error = "duplicate zombie Level " + std::to_string(zombies.Get(i).level());
            return std::nullopt;
        }
    }
    return data;
}

const pbcfg::RoleLevelCfg* RoleLevelData::GetCfg(float onlineTime) const {
    if (maxLevelCfg < 0) return nullptr;
    const float minutes = onlineTime / 60.0f;
    for (const auto& level : cfg.levelcfg()) {
        // A NaN fails both comparisons and falls through to the highest level.
        if (level.onlineminute() <= minutes && minutes < level.maxonlineminute()) return &level;
    }
    return &cfg.levelcfg(maxLevelCfg);
}

const pbcfg::ZombieLevelCfg* RoleLevelData::GetZombieCfg(int level) const {
    auto it = zombieCfgDict.find(level);
    return it == zombieCfgDict.end() ? nullptr : &cfg.zombielevelcfgs(it->second);
}

}  // namespace sw
