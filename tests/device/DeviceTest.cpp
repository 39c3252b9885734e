// Device services. The browser opener is replaced by a script on PATH that records the
// arguments it was given, to show that an address reaches it as one argument and no shell
// interprets it.
#include "platform/device/Device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace sw {
namespace {

namespace fs = std::filesystem;

// Checks the device layer by its effects outside the process and by what it reports back. The
// browser fixture puts a folder with its own xdg-open first on PATH, so a launch runs that script,
// and the file it writes is read back here. Browser mode, opened addresses and identity are static
// state shared by all tests in the process, so the tests put back what they change.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sw-device-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Writes the argument count, then each argument on its own line, then a done marker.
        std::ofstream script(dir / "xdg-open");
        // The output is built under a temporary name and renamed at the end, so "args" appears
        // only when complete. WaitForFile relies on this, as it checks just that the file exists.
        script << "#!/bin/sh\n"
               << "out='" << (dir / "args").string() << "'\n"
               << "echo \"$#\" > \"$out.tmp\"\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
               << "mv \"$out.tmp\" \"$out\"\n";
        // Closed before use: the text must be flushed, and Linux refuses to execute a file that is
        // still open for writing.
        script.close();
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        Device::ClearOpenedUrls();
    }
    // Record mode returns here too, so a later test cannot start a real browser once PATH is
    // restored.
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        Device::SetBrowserMode(EBrowserMode::Record);
        fs::remove_all(dir);
    }

    bool WaitForFile(const fs::path& path) {
        // The opener is a separate process that finishes in its own time, hence polling. The
        // steady clock keeps the five seconds right if the system time changes.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(path)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    fs::path dir;
    std::string oldPath;
};

TEST_F(DeviceBrowser, LaunchPassesTheAddressAsOneArgumentWithoutAShell) {
    Device::SetBrowserMode(EBrowserMode::Launch);
    // A shell splitting or expanding the address would run one of its touch commands and create
    // this file.
    std::string marker = (dir / "injected").string();
    std::string url = "https://example.org/get?a=1&b=2 x\"y'; touch " + marker + " $(touch " + marker + ")";
    ASSERT_TRUE(Device::OpenUrl(url));
    ASSERT_TRUE(WaitForFile(dir / "args"));
    // The leading 1 is the argument count, which shows that the spaces and quotes split nothing.
    EXPECT_EQ(ReadAll(dir / "args"), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(Device::OpenedUrls(), std::vector<std::string>{url});
}

TEST_F(DeviceBrowser, RecordModeStartsNothing) {
    Device::SetBrowserMode(EBrowserMode::Record);
    ASSERT_TRUE(Device::OpenUrl("http://example.org/"));
    EXPECT_EQ(Device::OpenedUrls(), std::vector<std::string>{"http://example.org/"});
    // The recorded request is all there is: no opener ran to write its file.
    EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST(Device, IdentityIsStableAndCanBeSetPerRun) {
    // Kept so that the last comparison can show that this identity returns after the override.
    std::string id = Device::UniqueIdentifier();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    Device::SetUniqueIdentifier("profile-7");
    EXPECT_EQ(Device::UniqueIdentifier(), "profile-7");
    Device::SetUniqueIdentifier("");
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    EXPECT_FALSE(Device::Name().empty());
    EXPECT_FALSE(Device::Model().empty());
}

TEST(Device, KeepAwakeAndWallClock) {
    Device::SetKeepAwake(true);
    EXPECT_TRUE(Device::KeepAwake());
    Device::SetKeepAwake(false);
    EXPECT_FALSE(Device::KeepAwake());
    // Read between two readings of the system clock: exact however late the thread runs.
    const auto millisNow = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
    };
    const auto before = millisNow();
    const auto wall = Device::WallClockMs();
    const auto after = millisNow();
    EXPECT_LE(before, wall);
    EXPECT_LE(wall, after);
}

}  // namespace
}  // namespace sw
