#include "platform/core/InstallPaths.h"

#include <system_error>

// Set for this file by platform/core/CMakeLists.txt; the fallbacks keep a stray build working.
#ifndef SHOREWILD_BUILD_DIR
#define SHOREWILD_BUILD_DIR ""
#endif
#ifndef SHOREWILD_BUILD_CONTENT_DIR
#define SHOREWILD_BUILD_CONTENT_DIR "assets"
#endif
#ifndef SHOREWILD_INSTALLED_CONTENT_DIR
#define SHOREWILD_INSTALLED_CONTENT_DIR "/usr/share/shorewild"
#endif
#ifndef SHOREWILD_INSTALLED_SERVER_CONFIG
#define SHOREWILD_INSTALLED_SERVER_CONFIG "/etc/shorewild/server.conf"
#endif

namespace sw {

namespace fs = std::filesystem;

const InstallPaths::Layout& InstallPaths::Built() {
    static const Layout layout{SHOREWILD_BUILD_DIR, SHOREWILD_BUILD_CONTENT_DIR, SHOREWILD_INSTALLED_CONTENT_DIR,
                               SHOREWILD_INSTALLED_SERVER_CONFIG};
    return layout;
}

fs::path InstallPaths::Executable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

bool InstallPaths::RunsFromBuild(const fs::path& executable, const Layout& layout) {
    if (executable.empty() || layout.BuildDir.empty()) return false;
    // Both sides canonical where they exist, so a symbolic link to the build folder still counts.
    std::error_code ec;
    fs::path build = fs::weakly_canonical(layout.BuildDir, ec);
    if (ec) build = layout.BuildDir.lexically_normal();
    fs::path program = fs::weakly_canonical(executable, ec);
    if (ec) program = executable.lexically_normal();
    const fs::path inside = program.lexically_relative(build);
    return !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".";
}

fs::path InstallPaths::ContentDir(const char* fromEnvironment, const fs::path& executable, const Layout& layout) {
    if (fromEnvironment && *fromEnvironment) return fs::path(fromEnvironment);
    return RunsFromBuild(executable, layout) ? layout.BuildContent : layout.InstalledContent;
}

std::optional<fs::path> InstallPaths::ServerConfig(const fs::path& executable, const Layout& layout) {
    if (RunsFromBuild(executable, layout)) return std::nullopt;
    return layout.InstalledServerConfig;
}

}  // namespace sw
