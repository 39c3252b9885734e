// The profile: the directory that holds every piece of state stored for one player (the
// settings database, its key, the settings file). Each engine has its own selection and open
// store (Engine::CurrentServices): the program's is chosen at start (`--profile DIR`) or the
// user's data directory by default; tests and the bots of a run each select their own, so they
// never share state by accident.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/store/SettingsStore.h"

namespace sw {

class Profile {
public:
    // $XDG_DATA_HOME/shorewild, else ~/.local/share/shorewild (a relative XDG_DATA_HOME is
    // ignored, as the XDG rules say).
    static std::filesystem::path DefaultDir();
    // The folder of files a user edits (the build settings' settings.json): $XDG_CONFIG_HOME/shorewild,
    // else ~/.config/shorewild (a relative XDG_CONFIG_HOME is ignored too).
    static std::filesystem::path ConfigDir();

    // Selects the current engine's profile directory: `dir`, or DefaultDir() when empty. Closes
    // the store of the previous profile. The directory is made (mode 0700) when the store opens.
    // With no engine current, it selects this thread's profile outside every engine, which is
    // also where an engine's selection starts (a test's ScopedProfile made before its engine).
    static void Select(std::optional<std::filesystem::path> dir);
    static std::filesystem::path Dir();

    // The settings store of the current engine's profile, opened on first use. The holder
    // shares the store: one kept across Select or Close stays open (on its own profile) until
    // the last holder lets go, instead of dangling.
    static std::shared_ptr<SettingsStore> Settings();
    // Closes the store (it reopens on the next use).
    static void Close();
};

}  // namespace sw
