#include "screens/GameSettings.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/store/Profile.h"
#include "platform/store/SettingsBatch.h"

namespace sw {

namespace {

int ReadInt(const SettingsStore& store, const char* key, int fallback, int min, int max) {
    const std::optional<std::int64_t> value = store.GetInt(key);
    if (!value || *value < min || *value > max) return fallback;
    return static_cast<int>(*value);
}

}  // namespace

GameSettings GameSettings::Load() {
    GameSettings settings;
    std::shared_ptr<SettingsStore> store = Profile::Settings();
    settings.MusicVolume = ReadInt(*store, MusicVolumeKey, settings.MusicVolume, 0, 100);
    settings.EffectsVolume = ReadInt(*store, EffectsVolumeKey, settings.EffectsVolume, 0, 100);
    settings.LeftHand = ReadInt(*store, LeftHandKey, 0, 0, 1) == 1;
    settings.NetGraph = ReadInt(*store, NetGraphKey, 0, 0, 1) == 1;
    settings.Graphics = static_cast<EGraphicsQuality>(
        ReadInt(*store, GraphicsKey, static_cast<int>(settings.Graphics), 0, static_cast<int>(EGraphicsQuality::High)));
    return settings;
}

bool GameSettings::Save() const {
    SettingsBatch batch;
    batch.SetInt(MusicVolumeKey, MusicVolume)
        .SetInt(EffectsVolumeKey, EffectsVolume)
        .SetInt(LeftHandKey, LeftHand ? 1 : 0)
        .SetInt(NetGraphKey, NetGraph ? 1 : 0)
        .SetInt(GraphicsKey, static_cast<int>(Graphics));
    if (Profile::Settings()->Apply(batch)) return true;
    Log::Error("the settings could not be stored");
    return false;
}

void GameSettings::ApplyGraphics(Engine& engine) const {
    engine.Services().Get<GraphicsOptions>().Quality = Graphics;
}

void GameSettings::ApplySound() const {
    SoundManager::SetVolumes(static_cast<float>(MusicVolume) / 100.0f, static_cast<float>(EffectsVolume) / 100.0f);
}

}  // namespace sw
