#include "platform/store/Profile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sw {

namespace {

// One engine's selection and open store, kept in its services.
struct ProfileState {
    std::optional<std::filesystem::path> SelectedDir;
    std::shared_ptr<SettingsStore> Store;
};

ProfileState& State() {
    Engine* engine = Engine::Current();
    if (!engine) return Engine::ServicesOutsideEngines().Get<ProfileState>();
    if (ProfileState* own = engine->Services().Find<ProfileState>()) return *own;
    // An engine starts on the selection made on this thread outside every engine (its own store).
    const ProfileState& outside = Engine::ServicesOutsideEngines().Get<ProfileState>();
    return engine->Services().Emplace<ProfileState>(ProfileState{outside.SelectedDir, nullptr});
}

// Falls back to the user database when HOME is unset or empty. Returns an empty path when that has
// no answer either, which DefaultDir checks for.
std::filesystem::path HomeDir() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): main thread; nothing in the process sets the environment.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        // Copied into a path on return, as pw_dir points into the local buffer.
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path Profile::DefaultDir() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): main thread; nothing in the process sets the environment.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        // With XDG_DATA_HOME=/data this gives /data/shorewild; a relative value such as "data"
        // falls through to the home directory.
        if (base.is_absolute()) return base / "shorewild";
    }
    std::filesystem::path home = HomeDir();
    if (home.empty()) {
        Log::Error("no home directory is known; the profile goes to ./shorewild-profile");
        return std::filesystem::current_path() / "shorewild-profile";
    }
    return home / ".local" / "share" / "shorewild";
}

std::filesystem::path Profile::ConfigDir() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): main thread; nothing in the process sets the environment.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        std::filesystem::path base(xdg);
        if (base.is_absolute()) return base / "shorewild";
    }
    std::filesystem::path home = HomeDir();
    if (home.empty()) return std::filesystem::current_path() / "shorewild-config";
    return home / ".config" / "shorewild";
}

void Profile::Select(std::optional<std::filesystem::path> dir) {
    ProfileState& state = State();
    state.Store.reset();
    // An empty path counts as no selection, so Dir() goes back to the default.
    if (dir && dir->empty()) dir.reset();
    state.SelectedDir = std::move(dir);
}

std::filesystem::path Profile::Dir() {
    const ProfileState& state = State();
    return state.SelectedDir ? *state.SelectedDir : DefaultDir();
}

std::shared_ptr<SettingsStore> Profile::Settings() {
    ProfileState& state = State();
    if (!state.Store) {
        std::filesystem::path dir = Dir();
        Log::Info("profile: " + dir.string());
        state.Store = SettingsStore::Open(dir);
    }
    return state.Store;
}

void Profile::Close() {
    State().Store.reset();
}

}  // namespace sw
