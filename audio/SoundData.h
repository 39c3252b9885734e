// The clip of every sound kind, loaded once when the sound manager starts.
#pragma once

#include <map>

#include "audio/ESound.h"
#include "platform/audio/AudioClip.h"

namespace sw {

class AudioSystem;

class SoundData {
public:
    SoundData() = default;
    // Loads "Sounds/" + file for all eighteen kinds; a missing file leaves its kind with none.
    explicit SoundData(AudioSystem& audio);

    // The kind's clip (none when its file was missing). A kind outside the table logs
    // "Cant GetAudioClip Type:" with the kind and gives none.
    AudioClipPtr GetAudioClip(ESound type) const;

private:
    std::map<ESound, AudioClipPtr> data;
};

}  // namespace sw
