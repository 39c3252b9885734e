// What the game asks of the device it runs on: who it is (id, name, model), keeping the screen
// awake, opening an address in the web browser, and the wall clock. The id set for a run is the
// current engine's; keeping awake, the browser and the addresses opened are the machine's, one
// for the process (behind a lock).
// The headless backend records browser requests instead of starting a browser; the desktop
// backend switches to launching one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sw {

enum class EBrowserMode {
    Record,  // keep the request only (headless runs, tests)
    Launch,  // start the desktop's opener with the address as its one argument
};

class Device {
public:
    // A stable identifier of this machine (derived from the machine id, or the host name where
    // there is none), unless one was set for the current engine (Engine::CurrentServices: a
    // profile may carry its own; each bot of a run has its own).
    static std::string UniqueIdentifier();
    static void SetUniqueIdentifier(std::string id);
    // The host name, and the kernel and machine kind ("Linux x86_64").
    static std::string Name();
    static std::string Model();

    static void SetKeepAwake(bool on);
    static bool KeepAwake();

    // Opens `url` in the browser. The address is passed to the opener as a single argument,
    // never through a shell. Returns false when the opener could not be started.
    static bool OpenUrl(const std::string& url);
    static void SetBrowserMode(EBrowserMode mode);
    static EBrowserMode BrowserMode();
    // Every address asked for since start (or since ClearOpenedUrls), in either mode.
    static std::vector<std::string> OpenedUrls();
    static void ClearOpenedUrls();

    // Milliseconds since the Unix epoch, from the system clock.
    static std::int64_t WallClockMs();
};

}  // namespace sw
