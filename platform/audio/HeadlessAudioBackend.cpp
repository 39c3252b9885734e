// Virtual-time play state of the headless backend.
#include "platform/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace sw {

// Ids count up from 1, leaving 0 free for AudioSource to mean that it has no voice.
VoiceId HeadlessAudioBackend::CreateVoice() {
    VoiceId id = nextId++;
    voices.emplace(id, Voice{});
    return id;
}

void HeadlessAudioBackend::DestroyVoice(VoiceId voice) {
    voices.erase(voice);
}

void HeadlessAudioBackend::Play(VoiceId voice, const AudioClipPtr& clip, const VoiceParams& params) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    // The whole voice is replaced, so position returns to 0 and the former clip is released. A
    // null or empty clip leaves Playing false, which lets Update use the clip of a playing voice
    // without a null check.
    it->second = Voice{clip, params, 0.0, clip != nullptr && clip->Frames() > 0};
}

void HeadlessAudioBackend::Stop(VoiceId voice) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    // Clip and parameters stay in place, so CurrentClip still reports the last clip after a stop.
    it->second.Playing = false;
    it->second.Position = 0;
}

void HeadlessAudioBackend::SetParams(VoiceId voice, const VoiceParams& params) {
    if (auto it = voices.find(voice); it != voices.end()) it->second.Params = params;
}

bool HeadlessAudioBackend::IsPlaying(VoiceId voice) const {
    auto it = voices.find(voice);
    return it != voices.end() && it->second.Playing;
}

void HeadlessAudioBackend::SetListener(const ListenerState& state) {
    listener = state;
}

void HeadlessAudioBackend::Update(double dt) {
    for (auto& [id, v] : voices) {
        if (!v.Playing) continue;
        double length = v.Clip->Length();
        // Negative pitch counts as 0: the voice holds its position and goes on counting as
        // playing.
        v.Position += dt * std::max(0.0f, v.Params.Pitch);
        if (v.Position < length) continue;
        if (v.Params.Loop && length > 0) {
            // The overshoot carries into the next round, so loops do not drift. With a 2 s clip at
            // 1.9 s and a step of 0.3 s, position becomes 2.2 and wraps to 0.2. A step spanning
            // several lengths also lands inside the clip.
            v.Position = std::fmod(v.Position, length);
        } else {
            v.Playing = false;
            v.Position = 0;
        }
    }
}

std::optional<double> HeadlessAudioBackend::PlayPosition(VoiceId voice) const {
    auto it = voices.find(voice);
    if (it == voices.end() || !it->second.Playing) return std::nullopt;
    return it->second.Position;
}

AudioClipPtr HeadlessAudioBackend::CurrentClip(VoiceId voice) const {
    auto it = voices.find(voice);
    return it == voices.end() ? nullptr : it->second.Clip;
}

std::optional<HeadlessAudioBackend::Heard> HeadlessAudioBackend::HeardAt(VoiceId id) const {
    auto it = voices.find(id);
    if (it == voices.end()) return std::nullopt;
    const VoiceParams& p = it->second.Params;
    if (!p.Positional) return Heard{glm::vec3(0), p.Volume};
    // A near-zero direction cannot be normalized, so the voice is reported at the listener with
    // gain 0.
    if (glm::length(listener.Forward) < 1e-6f || glm::length(listener.Up) < 1e-6f) return Heard{glm::vec3(0), 0};
    const glm::vec3 forward = glm::normalize(listener.Forward);
    const glm::vec3 up = glm::normalize(listener.Up);
    // Left-handed like the world: facing +z with +y up, +x is on the right.
    const glm::vec3 right = glm::normalize(glm::cross(up, forward));
    const glm::vec3 d = p.Position - listener.Position;
    Heard heard;
    // Projecting the world offset on the three unit axes turns it into listener coordinates; a
    // source straight ahead has only a positive z.
    heard.Relative = {glm::dot(d, right), glm::dot(d, up), glm::dot(d, forward)};
    // At distance 6 and volume 0.5 this gives 3 / 6 * 0.5 = 0.25.
    heard.Gain = PositionalGain(glm::length(d)) * p.Volume;
    return heard;
}

}  // namespace sw
