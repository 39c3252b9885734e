#include "platform/device/Device.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

extern char** environ;

namespace sw {

namespace {

// The id set for one engine (each bot of a run has its own), kept in its services.
struct IdentifierOverride {
    std::string Id;
};

// The machine itself: one for the process.
struct DeviceState {
    std::mutex Mutex;
    bool KeepAwake = false;
    EBrowserMode Mode = EBrowserMode::Record;
    std::vector<std::string> Opened;
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed mutex.
DeviceState& State() {
    static DeviceState state;
    return state;
}

// A missing or unreadable file yields an empty string, which UniqueIdentifier takes as the cue to
// try its next source.
std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string HexOf(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the last digit backwards and keeps leading zeros, so the length is fixed: 0x2A
    // puts 'a' at index 15, '2' at 14 and leaves fourteen zeros in front.
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

// FNV-1a: the raw machine id is not handed out, only a digest of it.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool Launch(const std::string& url) {
    // argv holds the address as one element: no shell ever sees it.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc is logged and errno is not consulted.
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("OpenUrl: cannot start xdg-open (error " + std::to_string(rc) + ")");
        return false;
    }
    // Reap the opener in the background so it never lingers as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means the opener process started; its exit status is discarded, so a later failure goes
    // unreported.
    return true;
}

}  // namespace

std::string Device::UniqueIdentifier() {
    const auto* set = Engine::CurrentServices().Find<IdentifierOverride>();
    if (set && !set->Id.empty()) return set->Id;
    std::string seed = ReadFirstLine("/etc/machine-id");
    if (seed.empty()) seed = ReadFirstLine("/var/lib/dbus/machine-id");
    if (seed.empty()) seed = Name();
    return HexOf(Fnv1a(seed));
}

void Device::SetUniqueIdentifier(std::string id) {
    Engine::CurrentServices().Get<IdentifierOverride>().Id = std::move(id);
}

std::string Device::Name() {
    char host[256] = {};
    // Holding back one byte of the zeroed buffer keeps the name terminated even if gethostname
    // truncates it.
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "unknown";
    return host;
}

std::string Device::Model() {
    utsname info{};
    if (uname(&info) != 0) return "unknown";
    return std::string(info.sysname) + " " + info.machine;
}

void Device::SetKeepAwake(bool on) {
    std::lock_guard lock(State().Mutex);
    State().KeepAwake = on;
}

bool Device::KeepAwake() {
    std::lock_guard lock(State().Mutex);
    return State().KeepAwake;
}

bool Device::OpenUrl(const std::string& url) {
    EBrowserMode mode;
    {
        std::lock_guard lock(State().Mutex);
        State().Opened.push_back(url);
        // Copying the mode lets logging and process start run after the lock is released, so other
        // threads aren't held up.
        mode = State().Mode;
    }
    Log::Info("OpenUrl: " + url);
    if (mode == EBrowserMode::Record) return true;
    return Launch(url);
}

void Device::SetBrowserMode(EBrowserMode mode) {
    std::lock_guard lock(State().Mutex);
    State().Mode = mode;
}

EBrowserMode Device::BrowserMode() {
    std::lock_guard lock(State().Mutex);
    return State().Mode;
}

std::vector<std::string> Device::OpenedUrls() {
    std::lock_guard lock(State().Mutex);
    return State().Opened;
}

void Device::ClearOpenedUrls() {
    std::lock_guard lock(State().Mutex);
    State().Opened.clear();
}

std::int64_t Device::WallClockMs() {
    using namespace std::chrono;
    // The system clock can be set backwards, so differences between two readings may be negative.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace sw
