// The engine's audio system object, its per-frame advance and clip loading.
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioBackend.h"
#include "platform/core/Log.h"

namespace sw {

// Looks in three places, cheapest first: the engine's facility slot, then a component already in
// the world, then a new one on its own object. The last two store what they find in the slot, so
// later calls return at the first test.
AudioSystem& AudioSystem::Of(Engine& engine) {
    if (auto* known = engine.Facility<AudioSystem>()) return *known;
    World& world = engine.GetWorld();
    if (auto* found = world.FindObjectOfType<AudioSystem>(true)) return engine.SetFacility(*found);
    RegisterAudio(engine);
    GameObject& holder = world.CreateGameObject("[Audio]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<AudioSystem>());
}

void AudioSystem::Awake() {
    // A backend that is already set is kept; the headless one only fills an empty slot.
    if (!backend) backend = std::make_unique<HeadlessAudioBackend>();
    // The callback reads the backend member anew each frame, so a swapped backend is advanced from
    // the next call on. It captures this, which is why OnDestroy has to remove the system.
    system = GetEngine().AddSystem(EFramePhase::Input, "Audio",
                                   [this] { backend->Update(GetTime().DeltaTime()); });
}

void AudioSystem::OnDestroy() {
    GetEngine().RemoveSystem(system);
}

void AudioSystem::SetBackend(std::unique_ptr<IAudioBackend> next) {
    // Null is ignored, so Backend() can keep dereferencing without a check.
    if (!next) return;
    backend = std::move(next);
    // Voice ids mean nothing to another backend, and a new one may hand out the same numbers. A
    // source holding voice 1 from generation 0 sees generation 1, forgets the id and creates a
    // fresh voice when it next plays.
    ++generation;
}

AudioListener* AudioSystem::HeardListener() const {
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (AudioListener* l = it->Get()) return l;
    return nullptr;
}

void AudioSystem::ListenerEnabled(AudioListener& listener) {
    // Removing the listener before appending it keeps one entry per listener and makes it the
    // newest: with A, B listed, enabling A again gives B, A. Expired handles are dropped in the
    // same pass.
    std::erase_if(listeners, [&](const Handle<AudioListener>& h) { return !h || h.Get() == &listener; });
    listeners.emplace_back(&listener);
    listener.Publish();
}

void AudioSystem::ListenerDisabled(AudioListener& listener) {
    std::erase_if(listeners, [&](const Handle<AudioListener>& h) { return !h || h.Get() == &listener; });
    // The one enabled before takes over at once, so a sound played this frame is heard from it.
    if (AudioListener* previous = HeardListener()) previous->Publish();
}

AudioClipPtr AudioSystem::LoadClip(std::string_view path) {
    return GetEngine().GetResources().Load<AudioClip>(path);
}

void RegisterAudio(Engine& engine) {
    // One type name stands for the whole registration, so repeated calls do nothing.
    if (engine.GetComponentTypes().Has("AudioSource")) return;
    engine.RegisterComponentType<AudioSource>("AudioSource");
    engine.RegisterComponentType<AudioListener>("AudioListener");
    engine.GetResources().RegisterKind<AudioClip>(
        {".wav"}, [](const Bytes& bytes, const std::string& path) -> std::shared_ptr<const AudioClip> {
            // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path
            // is kept.
            std::string name = path.substr(path.find_last_of('/') + 1);
            auto clip = AudioClip::Decode(name, bytes);
            if (!clip) {
                Log::Error("audio clip " + path + " does not decode");
                return nullptr;
            }
            return std::make_shared<const AudioClip>(std::move(*clip));
        });
}

}  // namespace sw
