// Every configuration table of the run, loaded once at start-up from the assets of "Config/",
// and the colour table: one for the process, read-only after loading. The game type of the room
// entered last is each engine's own (CurGameType).
#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PbCfg.pb.h"
#include "config/AICfgData.h"
#include "config/AnimalResData.h"
#include "config/IConfigSource.h"
#include "config/PropCfgData.h"
#include "config/PropFormulaData.h"
#include "config/ResManager.h"
#include "config/RoleLevelData.h"
#include "config/RoomCfgData.h"
#include "pbcomm.pb.h"
#include "platform/core/Resources.h"
#include "platform/core/Template.h"

namespace sw {

class Global {
public:
    // The one Global; created empty on first use (main thread only), loads nothing itself.
    static Global& Instance();

    // Empty tables and no colours. Tests build their own; the game uses Instance().
    Global() = default;
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // InitColorWithID, then InitAllCfg. False when a table failed to load (already logged):
    // start-up must go no further.
    bool InitGlobalData(const IConfigSource& source);
    // The same, reading "Config/" through the engine's resource store.
    bool InitGlobalData(Resources& resources);
    // The last InitGlobalData loaded every table.
    bool IsLoaded() const { return loaded; }
    void InitColorWithID();
    // LoadAllCfg, then the eight tables in order. Stops at the first failure, logging why.
    bool InitAllCfg(const IConfigSource& source);
    // Fills cfgDict from "Config/"; false (logged) on two assets of one name.
    bool LoadAllCfg(const IConfigSource& source);

    // colorWithID[id mod 6]; a negative id gives the first colour (red).
    glm::vec4 GetColor(int id) const;

    // The overhead-label template "UI/UITop"; none (logged) when missing.
    static std::shared_ptr<const Template> GetUITopPrefab(Resources& resources);
    // The general effect template at "Effect/" + effectName; none (logged) when missing.
    static std::shared_ptr<const Template> GetEffectPrefab(const std::string& effectName,
                                                           Resources& resources);

    // The bytes of a loaded asset of "Config/", or null.
    const std::string* GetCfgBytes(const std::string& name) const;
    // A digest (64-bit FNV-1a) of every loaded asset of "Config/", names and bytes, in name
    // order: two runs with equal hashes read the same tables (a session recording keeps it).
    std::uint64_t ContentHash() const;

    pbcfg::GlobalConfig GBConfig;
    RoomCfgData RoomConfig;
    RoleLevelData RoleLevelConfig;
    PropCfgData PropConfig;
    PropFormulaData PropFormulaConfig;
    ResManager ResMng;
    AICfgData AIConfig;
    AnimalResData AnimalResCfg;
    // What an engine keeps beside the tables (in its services): the game type of the room it
    // entered last, which the lobby sets on a successful entry.
    struct EngineState {
        pbcomm::EGameType CurGameType = pbcomm::GTNone;
    };
    // The current engine's (Engine::CurrentServices).
    static pbcomm::EGameType CurGameType();
    static void SetCurGameType(pbcomm::EGameType type);

    static constexpr std::string_view ConfigFolder = "Config/";

private:
    std::unordered_map<std::string, std::string> cfgDict;
    std::vector<glm::vec4> colorWithID;
    bool loaded = false;
};

}  // namespace sw
