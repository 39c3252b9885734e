// Which content pack and configuration file a program reads: the build's own when it runs from
// the build folder (so a developer never picks up an installed copy), the installed ones
// otherwise, and $SHOREWILD_ASSETS over both.
#include "platform/core/InstallPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace sw::test {
namespace {

namespace fs = std::filesystem;

const InstallPaths::Layout Layout{"/home/dev/shorewild/build", "/home/dev/shorewild/build/content",
                                  "/usr/share/shorewild", "/etc/shorewild/server.conf"};

struct PathCase {
    const char* Name;
    const char* Environment;
    fs::path Executable;
    fs::path Content;
    std::optional<fs::path> ServerConfig;
};

TEST(InstallPaths, ChoosesTheBuildsOrTheInstalledFolders) {
    const PathCase cases[] = {
        {"the build's game", nullptr, "/home/dev/shorewild/build/app/shorewild", Layout.BuildContent, std::nullopt},
        {"the build's server", nullptr, "/home/dev/shorewild/build/server/shorewild-server", Layout.BuildContent,
         std::nullopt},
        {"a path with dots into the build", nullptr, "/home/dev/shorewild/src/../build/app/shorewild",
         Layout.BuildContent, std::nullopt},
        {"the installed game", nullptr, "/usr/games/shorewild", Layout.InstalledContent, Layout.InstalledServerConfig},
        {"the installed server", nullptr, "/usr/sbin/shorewild-server", Layout.InstalledContent,
         Layout.InstalledServerConfig},
        {"a sibling folder sharing the name's start", nullptr, "/home/dev/shorewild/build-tsan/app/shorewild",
         Layout.InstalledContent, Layout.InstalledServerConfig},
        {"beside the build, not in it", nullptr, "/home/dev/shorewild/shorewild", Layout.InstalledContent,
         Layout.InstalledServerConfig},
        {"an unknown program file", nullptr, "", Layout.InstalledContent, Layout.InstalledServerConfig},
        {"the environment over the build", "/tmp/pack", "/home/dev/shorewild/build/app/shorewild", "/tmp/pack",
         std::nullopt},
        {"the environment over the install", "/tmp/pack", "/usr/games/shorewild", "/tmp/pack",
         Layout.InstalledServerConfig},
        {"an empty environment is unset", "", "/usr/games/shorewild", Layout.InstalledContent,
         Layout.InstalledServerConfig},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(InstallPaths::ContentDir(c.Environment, c.Executable, Layout), c.Content) << c.Name;
        EXPECT_EQ(InstallPaths::ServerConfig(c.Executable, Layout), c.ServerConfig) << c.Name;
    }
}

// A build folder reached through a symbolic link is still the build folder.
TEST(InstallPaths, FollowsALinkToTheBuildFolder) {
    const fs::path root = fs::temp_directory_path() / ("sw-install-paths-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "real" / "app");
    std::ofstream(root / "real" / "app" / "shorewild") << "";
    fs::create_directory_symlink(root / "real", root / "linked");
    const InstallPaths::Layout linked{root / "linked", root / "linked" / "content", "/usr/share/shorewild", "/etc/x"};
    EXPECT_TRUE(InstallPaths::RunsFromBuild(root / "real" / "app" / "shorewild", linked));
    const InstallPaths::Layout real{root / "real", root / "real" / "content", "/usr/share/shorewild", "/etc/x"};
    EXPECT_TRUE(InstallPaths::RunsFromBuild(root / "linked" / "app" / "shorewild", real));
    fs::remove_all(root);
}

// This test binary lives in the build folder, so it reads the build's content pack.
TEST(InstallPaths, TheTestsRunFromTheBuild) {
    EXPECT_TRUE(InstallPaths::RunsFromBuild(InstallPaths::Executable(), InstallPaths::Built()));
    EXPECT_EQ(InstallPaths::ContentDir(nullptr, InstallPaths::Executable(), InstallPaths::Built()),
              InstallPaths::Built().BuildContent);
}

}  // namespace
}  // namespace sw::test
