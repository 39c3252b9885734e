/*
 * Plays clips through OpenAL while keeping its own record of each voice: clip, parameters,
 * position and playing flag. Open makes the context current before the first al call, CreateVoice
 * gives a voice its source, and Play attaches the clip's shared buffer to it. Update, run once per
 * frame, checks the device, moves the records on and frees unused buffers. A null device marks the
 * lost state, in which the records alone answer for the voices.
 */
#include "platform/desktop/OpenAlAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Log.h"

namespace sw {

namespace {

ALCdevice* Device(void* d) {
    return static_cast<ALCdevice*>(d);
}
ALCcontext* Context(void* c) {
    return static_cast<ALCcontext*>(c);
}

// Left-handed world to right-handed OpenAL.
glm::vec3 ToAl(glm::vec3 v) {
    // Mirroring one axis switches handedness, for positions and directions alike: (1, 2, 3)
    // becomes (1, 2, -3).
    return {v.x, v.y, -v.z};
}

// The distance model of IAudioBackend.h, which the headless backend computes the same way.
constexpr float kReferenceDistance = PositionalReferenceDistance;
constexpr float kMaxDistance = PositionalMaxDistance;

}  // namespace

std::unique_ptr<IAudioBackend> OpenAlAudioBackend::CreateOrSilent(const std::string& deviceName) {
    std::string error;
    if (auto backend = Open(deviceName, error)) {
        Log::Info("audio device: " + backend->DeviceName());
        return backend;
    }
    Log::Info("no audio device (" + error + "): the game runs without sound");
    return std::make_unique<HeadlessAudioBackend>();
}

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Open(const std::string& deviceName,
                                                             std::string& error) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (!device) {
        error = deviceName.empty() ? "no default device opens" : "device " + deviceName + " does not open";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        error = "no context on the device";
        // The context goes before the device, because alcCloseDevice refuses a device that still
        // has one.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    std::unique_ptr<OpenAlAudioBackend> backend(new OpenAlAudioBackend(device, context, name ? name : "?"));
    // The model belongs to the context, so it is set once here. With a rolloff of 1, a source at
    // twice the reference distance plays at half gain, and past the maximum distance it fades no
    // further.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Core OpenAL plays stereo buffers without placing them; the extension lets ApplyParams switch
    // placement on per source.
    backend->spatializeStereo = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    backend->SetListener({});
    return backend;
}

OpenAlAudioBackend::OpenAlAudioBackend(void* device, void* context, std::string deviceName)
    : device(device), context(context), deviceName(std::move(deviceName)) {}

// Sources go before buffers, since OpenAL will not delete a buffer still attached to a source. The
// context is released before it is destroyed, and the device closes last. After OnDeviceLost
// nothing is left to free, hence the early return.
OpenAlAudioBackend::~OpenAlAudioBackend() {
    if (!device) return;
    for (auto& [id, voice] : voices) {
        alSourceStop(voice.Source);
        alDeleteSources(1, &voice.Source);
    }
    for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.Id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context));
    alcCloseDevice(Device(device));
}

// Hands out an id even when no source can be had, so callers need no failure path; such a voice
// lives on its record alone.
VoiceId OpenAlAudioBackend::CreateVoice() {
    const VoiceId id = nextId++;
    Voice voice;
    if (device) {
        alGenSources(1, &voice.Source);
        if (alGetError() != AL_NO_ERROR) voice.Source = 0;  // out of sources: this voice stays silent
    }
    voices.emplace(id, voice);
    return id;
}

// Deleting the source detaches its buffer, which stays cached for other voices. Erasing the record
// drops this voice's hold on the clip, so a later Update may free the buffer.
void OpenAlAudioBackend::DestroyVoice(VoiceId id) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    if (device && it->second.Source) {
        alSourceStop(it->second.Source);
        alDeleteSources(1, &it->second.Source);
    }
    voices.erase(it);
}

// Finds or uploads the clip's buffer. It needs a live device and a clip that is not null, both
// checked by Play. A failed upload returns 0 and is not cached, so the next Play tries again.
unsigned OpenAlAudioBackend::BufferOf(const AudioClipPtr& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) {
        // The map is keyed by raw address, which alone does not prove identity; the weak pointer
        // confirms that the entry was made for this very clip.
        if (it->second.Clip.lock() == clip) return it->second.Id;
        alDeleteBuffers(1, &it->second.Id);  // a freed clip's address, reused by this one
        buffers.erase(it);
    }
    // OpenAL takes mono and stereo 16-bit; other layouts are mixed down to mono.
    ALenum format = clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    std::vector<std::int16_t> mixed;
    const std::int16_t* samples = clip->Samples().data();
    std::size_t count = clip->Samples().size();
    if (clip->Channels() > 2) {
        const auto channels = static_cast<std::size_t>(clip->Channels());
        mixed.resize(clip->Frames());
        for (std::size_t f = 0; f < mixed.size(); ++f) {
            // Samples are interleaved and summed as int, so the sum may pass the 16-bit range
            // before the division brings it back: 100, 200, -50 and 30 add up to 280 and average
            // 70.
            int sum = 0;
            for (std::size_t c = 0; c < channels; ++c) sum += samples[f * channels + c];
            mixed[f] = static_cast<std::int16_t>(sum / static_cast<int>(channels));
        }
        samples = mixed.data();
        count = mixed.size();
    }
    ALuint id = 0;
    alGenBuffers(1, &id);
    // OpenAL copies the samples during this call, so the mixed vector may end with the function.
    // The size is in bytes: 1000 samples are 2000 bytes.
    alBufferData(id, format, samples, static_cast<ALsizei>(count * sizeof(std::int16_t)), clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &id);
        Log::Error("audio clip " + clip->Name() + " cannot be uploaded");
        return 0;
    }
    buffers.emplace(clip.get(), Buffer{clip, id});
    return id;
}

// Writes the whole parameter set to the source. Callers make sure the device is up and the source
// is not 0.
void OpenAlAudioBackend::ApplyParams(const Voice& voice) const {
    const ALuint s = voice.Source;
    const VoiceParams& p = voice.Params;
    alSourcef(s, AL_PITCH, std::clamp(p.Pitch, 0.01f, 4.0f));
    alSourcef(s, AL_GAIN, std::clamp(p.Volume, 0.0f, 1.0f));
    alSourcei(s, AL_LOOPING, p.Loop ? AL_TRUE : AL_FALSE);
    if (p.Positional) {
        const glm::vec3 at = ToAl(p.Position);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(s, AL_POSITION, at.x, at.y, at.z);
        alSourcef(s, AL_REFERENCE_DISTANCE, kReferenceDistance);
        alSourcef(s, AL_MAX_DISTANCE, kMaxDistance);
        // Set again each time, because the same source may have played without a position before
        // and still hold a rolloff of 0.
        alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // On the listener: heard the same wherever the listener is.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    if (spatializeStereo) alSourcei(s, AL_SOURCE_SPATIALIZE_SOFT, p.Positional ? AL_TRUE : AL_FALSE);
}

// Restarts the voice from the beginning. The record is filled in before the device check, so a
// voice without a source still counts as playing and runs on the frame clock.
void OpenAlAudioBackend::Play(VoiceId id, const AudioClipPtr& clip, const VoiceParams& params) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    Voice& voice = it->second;
    voice.Clip = clip;
    voice.Params = params;
    voice.Position = 0;
    voice.Playing = clip != nullptr && clip->Frames() > 0;
    if (!device || !voice.Source) return;
    alSourceStop(voice.Source);
    // OpenAL accepts a buffer change only on a source that is not playing, so the stop comes
    // first. Detaching also keeps the source in step with voice.Clip, which no longer holds the
    // previous clip alive.
    alSourcei(voice.Source, AL_BUFFER, 0);
    if (!voice.Playing) return;
    const ALuint buffer = BufferOf(clip);
    // The source has no buffer now, so the next Update reads it as stopped and clears the playing
    // flag.
    if (!buffer) return;
    alSourcei(voice.Source, AL_BUFFER, static_cast<ALint>(buffer));
    ApplyParams(voice);
    alSourcePlay(voice.Source);
}

// The clip stays in the record, so its buffer remains attached and cached until the voice plays
// something else or is destroyed.
void OpenAlAudioBackend::Stop(VoiceId id) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    it->second.Playing = false;
    it->second.Position = 0;
    if (device && it->second.Source) alSourceStop(it->second.Source);
}

// Changes a sound already playing; the stored copy also feeds Update, which needs the pitch and
// the loop flag.
void OpenAlAudioBackend::SetParams(VoiceId id, const VoiceParams& params) {
    auto it = voices.find(id);
    if (it == voices.end()) return;
    it->second.Params = params;
    if (device && it->second.Source) ApplyParams(it->second);
}

// OpenAL decides while the voice has a source; otherwise the flag kept by Play, Stop and Update
// does.
bool OpenAlAudioBackend::IsPlaying(VoiceId id) const {
    auto it = voices.find(id);
    if (it == voices.end()) return false;
    const Voice& voice = it->second;
    if (!device || !voice.Source) return voice.Playing;
    ALint state = AL_STOPPED;
    alGetSourcei(voice.Source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenAlAudioBackend::SetListener(const ListenerState& listener) {
    if (!device) return;
    const glm::vec3 at = ToAl(listener.Position);
    const glm::vec3 forward = ToAl(listener.Forward);
    const glm::vec3 up = ToAl(listener.Up);
    // OpenAL takes both directions in one array, forward first and then up.
    const ALfloat orientation[6] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, at.x, at.y, at.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlAudioBackend::Update(double dt) {
    if (device) {
        // Starts as connected, so a query that writes nothing does not drop the device.
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(Device(device), ALC_CONNECTED, 1, &connected);
        // Done before the loop, so voices that lose their source here already advance by the frame
        // clock in this same call.
        if (connected == ALC_FALSE) OnDeviceLost();
    }
    // The frame-clock position runs beside OpenAL's, so a voice lost with the device goes
    // on from where it was.
    for (auto& [id, voice] : voices) {
        if (voice.Playing) {
            // The flag is set only for a clip with frames, so the clip is not null here.
            const double length = voice.Clip->Length();
            // Pitch scales the speed through the clip: 0.016 s at pitch 2 moves 0.032 s on. A
            // negative pitch stands still instead of running backwards.
            voice.Position += dt * std::max(0.0f, voice.Params.Pitch);
            if (voice.Position >= length) {
                if (voice.Params.Loop && length > 0) {
                    // Keeps the overshoot so the loop stays in time: 2.3 s into a 2 s clip becomes
                    // 0.3 s. The length test above keeps fmod from dividing by zero.
                    voice.Position = std::fmod(voice.Position, length);
                } else {
                    voice.Playing = false;
                    voice.Position = 0;
                }
            }
        }
        // With a source, OpenAL's answer replaces the clock's guess about whether the sound has
        // ended.
        if (device && voice.Source) voice.Playing = IsPlaying(id);
    }
    ReleaseUnusedBuffers();
}

void OpenAlAudioBackend::ReleaseUnusedBuffers() {
    if (!device) return;
    // A clip still held by a voice is alive, so an expired clip's buffer is attached nowhere.
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.Clip.expired()) {
            alDeleteBuffers(1, &it->second.Id);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Tears down in the destructor's order but keeps the voice records, with their sources set to 0.
// The null device at the end makes a second call, and the destructor, do nothing.
void OpenAlAudioBackend::OnDeviceLost() {
    if (!device) return;
    Log::Error("audio device " + deviceName + " lost: the game goes on without sound");
    for (auto& [id, voice] : voices) {
        alSourceStop(voice.Source);
        alDeleteSources(1, &voice.Source);
        voice.Source = 0;
    }
    for (auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer.Id);
    buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context));
    alcCloseDevice(Device(device));
    device = nullptr;
    context = nullptr;
}

// Reads back from OpenAL, not from the record, so clamped values and the negated z show: a
// positional voice at world z 5 reports -5.
std::optional<OpenAlAudioBackend::SourceState> OpenAlAudioBackend::Inspect(VoiceId id) const {
    auto it = voices.find(id);
    if (it == voices.end() || !device || !it->second.Source) return std::nullopt;
    const ALuint s = it->second.Source;
    SourceState state{};
    ALint relative = 0, looping = 0, playing = 0;
    alGetSourcef(s, AL_PITCH, &state.Pitch);
    alGetSourcef(s, AL_GAIN, &state.Gain);
    alGetSourcei(s, AL_SOURCE_RELATIVE, &relative);
    alGetSourcei(s, AL_LOOPING, &looping);
    alGetSourcei(s, AL_SOURCE_STATE, &playing);
    alGetSource3f(s, AL_POSITION, &state.Position.x, &state.Position.y, &state.Position.z);
    state.Relative = relative == AL_TRUE;
    state.Looping = looping == AL_TRUE;
    state.Playing = playing == AL_PLAYING;
    return state;
}

std::optional<ListenerState> OpenAlAudioBackend::InspectListener() const {
    if (!device) return std::nullopt;
    ListenerState state;
    ALfloat orientation[6] = {};
    alGetListener3f(AL_POSITION, &state.Position.x, &state.Position.y, &state.Position.z);
    alGetListenerfv(AL_ORIENTATION, orientation);
    state.Forward = {orientation[0], orientation[1], orientation[2]};
    state.Up = {orientation[3], orientation[4], orientation[5]};
    return state;
}

}  // namespace sw
