#include "config/Global.h"

#include <algorithm>

#include <type_traits>
#include <utility>

#include "config/ParseRecord.h"
#include "config/ResourceConfigSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sw {

namespace {

void LogLoadFailure(std::string_view asset, std::string_view reason) {
    Log::Error("cant load config " + std::string(Global::ConfigFolder) + std::string(asset) + ": " +
               std::string(reason));
}

}  // namespace

Global& Global::Instance() {
    static Global instance;
    return instance;
}

pbcomm::EGameType Global::CurGameType() {
    const auto* state = Engine::CurrentServices().Find<EngineState>();
    return state ? state->CurGameType : pbcomm::GTNone;
}

void Global::SetCurGameType(pbcomm::EGameType type) {
    Engine::CurrentServices().Get<EngineState>().CurGameType = type;
}

bool Global::InitGlobalData(const IConfigSource& source) {
    // Colours need no asset, so they are set even when the tables then fail to load.
    InitColorWithID();
    loaded = InitAllCfg(source);
    return loaded;
}

bool Global::InitGlobalData(Resources& resources) {
    return InitGlobalData(ResourceConfigSource(resources));
}

std::shared_ptr<const Template> Global::GetUITopPrefab(Resources& resources) {
    auto prefab = resources.Load<Template>("UI/UITop");
    if (!prefab) Log::Error("找不到UI/UITop.prefab");
    return prefab;
}

std::shared_ptr<const Template> Global::GetEffectPrefab(const std::string& effectName, Resources& resources) {
    auto prefab = resources.Load<Template>("Effect/" + effectName);
    if (!prefab) Log::Error("找不到Effect/" + effectName);
    return prefab;
}

void Global::InitColorWithID() {
    // The position in this list is the id that GetColor looks up.
    colorWithID = {
        {1.0f, 0.0f, 0.0f, 1.0f},               // red
        {0.0f, 0.0f, 1.0f, 1.0f},               // blue
        {1.0f, 0.9215686f, 0.01568628f, 1.0f},  // yellow
        {0.0f, 1.0f, 0.0f, 1.0f},               // green
        {0.5f, 0.5f, 0.5f, 1.0f},               // grey
        {1.0f, 0.0f, 1.0f, 1.0f},               // magenta
    };
}

glm::vec4 Global::GetColor(int id) const {
    // Before InitColorWithID the list is empty, so white is returned and the modulo below never
    // divides by zero.
    if (colorWithID.empty()) return {1.0f, 1.0f, 1.0f, 1.0f};
    if (id < 0) return colorWithID.front();
    // Ids wrap round the list: with six colours, id 7 gives 7 % 6 = 1, blue.
    return colorWithID[static_cast<std::size_t>(id) % colorWithID.size()];
}

bool Global::LoadAllCfg(const IConfigSource& source) {
    // Without this, a second load would meet its own earlier names and fail as duplicates.
    cfgDict.clear();
    for (auto& asset : source.ListFolder(ConfigFolder)) {
        if (cfgDict.contains(asset.Name)) {
            LogLoadFailure(asset.Name, "two assets of this name");
            return false;
        }
        cfgDict.emplace(std::move(asset.Name), std::move(asset.Bytes));
    }
    return true;
}

const std::string* Global::GetCfgBytes(const std::string& name) const {
    auto it = cfgDict.find(name);
    return it == cfgDict.end() ? nullptr : &it->second;
}

std::uint64_t Global::ContentHash() const {
    std::vector<const std::pair<const std::string, std::string>*> assets;
    assets.reserve(cfgDict.size());
    for (const auto& entry : cfgDict) assets.push_back(&entry);
    std::sort(assets.begin(), assets.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::string_view bytes) {
        // The length first, so "ab" + "c" is not "a" + "bc".
        for (std::size_t n = bytes.size(), i = 0; i < sizeof(n); ++i, n >>= 8)
            hash = (hash ^ (n & 0xffu)) * 1099511628211ull;
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    };
    for (const auto* asset : assets) {
        mix(asset->first);
        mix(asset->second);
    }
    return hash;
}

bool Global::InitAllCfg(const IConfigSource& source) {
    if (!LoadAllCfg(source)) return false;

    // Builds one table from its asset into `target`; false (logged) on any failure.
    auto build = [this](const char* asset, auto& target) {
        const std::string* bytes = GetCfgBytes(asset);
        if (bytes == nullptr) {
            LogLoadFailure(asset, "table asset is missing");
            return false;
        }
        using Holder = std::remove_reference_t<decltype(target)>;
        std::string error;
        // GlobalConfig is a bare message without a FromBytes or a key, so it is parsed directly.
        if constexpr (std::is_same_v<Holder, pbcfg::GlobalConfig>) {
            // Parsing into a local leaves the target as it was when the bytes are bad.
            pbcfg::GlobalConfig parsed;
            if (!ParseRecord(*bytes, parsed)) {
                LogLoadFailure(asset, "bytes do not parse as pbcfg.GlobalConfig");
                return false;
            }
            target = std::move(parsed);
        } else {
            auto loaded = Holder::FromBytes(*bytes, error);
            if (!loaded) {
                LogLoadFailure(asset, error);
                return false;
            }
            target = std::move(*loaded);
        }
        return true;
    };

    // The order of the tables is fixed; a failure leaves the later ones unbuilt.
    // clang-format off
    return build("global_cfg", GBConfig) &&
           build("room_cfg", RoomConfig) &&
           build("role_cfg", RoleLevelConfig) &&
           build("prop_cfg", PropConfig) &&
           build("prop_formula_cfg", PropFormulaConfig) &&
           build("nature_res_cfg", ResMng) &&
           build("ai_cfg", AIConfig) &&
           build("animal_res_cfg", AnimalResCfg);
    // clang-format on
}

}  // namespace sw
