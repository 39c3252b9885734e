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
    it->second = Voice{clip, params, 0.0, clock, clip != nullptr && clip->Frames() > 0};
}

void HeadlessAudioBackend::Stop(VoiceId voice) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    // Clip and parameters stay in place, so CurrentClip still reports the last clip after a stop.
    it->second.Playing = false;
    it->second.Position = 0;
}

void HeadlessAudioBackend::SetParams(VoiceId voice, const VoiceParams& params) {
    if (auto it = voices.find(voice); it != voices.end()) {
        Settle(it->second);
        it->second.Params = params;
    }
}

bool HeadlessAudioBackend::IsPlaying(VoiceId voice) const {
    auto it = voices.find(voice);
    return it != voices.end() && PositionNow(it->second).has_value();
}

std::optional<double> HeadlessAudioBackend::PositionNow(const Voice& v) const {
    if (!v.Playing) return std::nullopt;
    const double length = v.Clip->Length();
    const double position = v.Position + (clock - v.Since) * std::max(0.0f, v.Params.Pitch);
    // The clock is a sum of frame durations and the voice's start a point on it, so a clip
    // that ends on a frame boundary may come out a rounding short of its length: within a
    // nanosecond counts as played out, as the frame-by-frame sum did.
    constexpr double Slack = 1e-9;
    if (position + Slack < length) return position;
    if (v.Params.Loop && length > 0) return std::fmod(position, length);
    return std::nullopt;
}

void HeadlessAudioBackend::Settle(Voice& v) const {
    const std::optional<double> position = PositionNow(v);
    v.Playing = position.has_value();
    v.Position = position.value_or(0.0);
    v.Since = clock;
}

void HeadlessAudioBackend::SetListener(const ListenerState& state) {
    listener = state;
}

void HeadlessAudioBackend::Update(double dt) { clock += dt; }

std::optional<double> HeadlessAudioBackend::PlayPosition(VoiceId voice) const {
    auto it = voices.find(voice);
    if (it == voices.end()) return std::nullopt;
    return PositionNow(it->second);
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
