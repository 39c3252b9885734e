// The profile: the directory that holds every piece of state stored for one player (the
// settings database, its key, the settings file). The process uses one profile, chosen at start
// (`--profile DIR`) or the user's data directory by default; tests and several players on one
// machine each select their own, so they never share state by accident.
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

    // Selects this process's profile directory: `dir`, or DefaultDir() when empty. Closes the
    // store of the previous profile. The directory is made (mode 0700) when the store opens.
    static void Select(std::optional<std::filesystem::path> dir);
    static std::filesystem::path Dir();

    // The settings store of the selected profile, opened on first use. Main thread only. The
    // holder shares the store: one kept across Select or Close stays open (on its own profile)
    // until the last holder lets go, instead of dangling.
    static std::shared_ptr<SettingsStore> Settings();
    // Closes the store (it reopens on the next use).
    static void Close();

    // One player's selection with its open store, kept aside while another's is in use: several
    // players in one process take turns on the main thread, each with its own profile.
    struct Slot {
        std::optional<std::filesystem::path> Dir;
        std::shared_ptr<SettingsStore> Store;
    };
    // Exchanges the process's selection (and its open store) with `slot`; nothing is closed.
    static void Swap(Slot& slot);
};

}  // namespace sw
