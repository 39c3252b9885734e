// Eager loading of the kind clips.
#include "audio/SoundData.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace sw {

SoundData::SoundData(AudioSystem& audio) {
    for (const auto& info : kSoundKinds) data[info.Kind] = audio.LoadClip("Sounds/" + std::string(info.File));
}

AudioClipPtr SoundData::GetAudioClip(ESound type) const {
    // A lookup with find adds no entry. A table kind whose clip failed to load still has one, so
    // it returns null without this error.
    auto it = data.find(type);
    if (it != data.end()) return it->second;
    Log::Error("Cant GetAudioClip Type:" + SoundName(type));
    return nullptr;
}

}  // namespace sw
