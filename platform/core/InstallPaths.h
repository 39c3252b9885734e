// Where a program finds what ships with it. Run from the build folder it reads the build's own
// content pack (and no system configuration), so development never picks up an installed copy;
// installed (anywhere else) it reads the content under the data folder of its prefix
// (/usr/share/shorewild) and the server's configuration file under the system's
// (/etc/shorewild/server.conf). $SHOREWILD_ASSETS names the content pack in either case.
#pragma once

#include <filesystem>
#include <optional>

namespace sw {

class InstallPaths {
public:
    // The folders one build knows of: its own binary folder and content pack, and where its
    // install rules put the content and the server's configuration.
    struct Layout {
        std::filesystem::path BuildDir;
        std::filesystem::path BuildContent;
        std::filesystem::path InstalledContent;
        std::filesystem::path InstalledServerConfig;
    };

    // This build's layout (set at configure time).
    static const Layout& Built();
    // The running program's file (/proc/self/exe); empty when it cannot be read.
    static std::filesystem::path Executable();

    // True when `executable` lies inside the build folder.
    static bool RunsFromBuild(const std::filesystem::path& executable, const Layout& layout);
    // $SHOREWILD_ASSETS when set (`fromEnvironment`), else the build's content pack for a program
    // of the build folder, else the installed one. A program whose file is unknown counts as
    // installed.
    static std::filesystem::path ContentDir(const char* fromEnvironment, const std::filesystem::path& executable,
                                            const Layout& layout);
    // The configuration file an installed server reads by default; none for one of the build folder.
    static std::optional<std::filesystem::path> ServerConfig(const std::filesystem::path& executable,
                                                             const Layout& layout);
};

}  // namespace sw
