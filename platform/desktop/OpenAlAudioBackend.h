// The audio backend of the desktop window: OpenAL Soft. One AL source per voice, one AL
// buffer per clip (uploaded on first play, freed once no one holds the clip), one listener.
// Without a device the game runs silently: CreateOrSilent hands back the headless backend
// after one log line. A device lost while running (unplugged, server gone) is dropped; the
// voices then go on over the frame clock, so play state stays true and nothing crashes.
//
// World space is left-handed (x right, y up, z forward); OpenAL's is right-handed, so z is
// negated on the way in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/audio/IAudioBackend.h"

namespace sw {

class OpenAlAudioBackend final : public IAudioBackend {
public:
    // The device named `deviceName` (empty: the default one), or the headless backend when
    // none opens. Logs which one it is.
    static std::unique_ptr<IAudioBackend> CreateOrSilent(const std::string& deviceName = {});
    // None (with `error` filled) when no device or context opens.
    static std::unique_ptr<OpenAlAudioBackend> Open(const std::string& deviceName, std::string& error);
    ~OpenAlAudioBackend() override;
    OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
    OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) override;
    void Stop(VoiceId voice) override;
    void SetParams(VoiceId voice, const VoiceParams& params) override;
    bool IsPlaying(VoiceId voice) const override;
    void SetListener(const ListenerState& listener) override;
    // Watches the device (a lost one is dropped), keeps the frame-clock play state and
    // frees the buffers of clips no one holds any more.
    void Update(double dt) override;

    // Drops the device and context; voices go on silently. Update calls it when OpenAL
    // reports the device disconnected.
    void OnDeviceLost();
    bool DeviceLost() const { return device == nullptr; }
    const std::string& DeviceName() const { return deviceName; }
    std::size_t BufferCount() const { return buffers.size(); }

    // What OpenAL holds for a voice's source, for tests: none without a device.
    struct SourceState {
        float Pitch, Gain;
        bool Relative, Looping, Playing;
        glm::vec3 Position;  // in OpenAL's right-handed space
    };
    std::optional<SourceState> Inspect(VoiceId voice) const;
    // What OpenAL holds for the listener (its right-handed space), for tests: none without a device.
    std::optional<ListenerState> InspectListener() const;

private:
    OpenAlAudioBackend(void* device, void* context, std::string deviceName);

    struct Voice {
        unsigned Source = 0;  // 0 once the device is gone
        AudioClipPtr Clip;
        VoiceParams Params;
        double Position = 0;  // seconds into the clip, by the frame clock
        bool Playing = false;
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> Clip;
        unsigned Id = 0;
    };

    unsigned BufferOf(const AudioClipPtr& clip);
    void ApplyParams(const Voice& voice) const;
    void ReleaseUnusedBuffers();

    void* device;   // ALCdevice*
    void* context;  // ALCcontext*
    std::string deviceName;
    bool spatializeStereo = false;  // AL_SOFT_source_spatialize: stereo clips placed in 3D too
    std::unordered_map<VoiceId, Voice> voices;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    VoiceId nextId = 1;
};

}  // namespace sw
