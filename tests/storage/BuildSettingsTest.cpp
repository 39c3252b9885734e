#include <gtest/gtest.h>

#include <fstream>

#include "net/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/store/ScopedProfile.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // caller goes on to Load.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(BuildSettingsTest, DefaultsThenFileThenCommandLine) {
    ScopedProfile profile;
    BuildSettings defaults = BuildSettings::Load({}, std::nullopt, profile.Dir());
    EXPECT_EQ(defaults.WebServiceBase, "http://127.0.0.1:18080");
    EXPECT_EQ(defaults.DefaultGateAddress, "127.0.0.1:18080");
    EXPECT_EQ(defaults.VersionVal, "1.0");

    WriteFile(profile.Dir() / BuildSettings::FileName,
              R"({"WebServiceBase": "https://web.example/", "DefaultGateAddress": "gate.example:9000",
                  "DownloadPage": "https://web.example/get", "VersionVal": "2.3", "ReplyTimeout": 4.5})");
    BuildSettings fromFile = BuildSettings::Load({}, std::nullopt, profile.Dir());
    EXPECT_EQ(fromFile.WebServiceBase, "https://web.example");
    EXPECT_EQ(fromFile.DefaultGateAddress, "gate.example:9000");
    EXPECT_EQ(fromFile.DownloadPage, "https://web.example/get");
    EXPECT_EQ(fromFile.VersionVal, "2.3");
    EXPECT_EQ(fromFile.ReplyTimeout, 4.5);
    EXPECT_EQ(defaults.ReplyTimeout, 10.0);

    BuildSettingsOverrides commandLine;
    commandLine.WebServiceBase = "http://10.0.0.2:8000";
    commandLine.VersionVal = "2.4";
    commandLine.ReplyTimeout = 30;
    BuildSettings both = BuildSettings::Load(commandLine, std::nullopt, profile.Dir());
    EXPECT_EQ(both.ReplyTimeout, 30.0);
    EXPECT_EQ(both.WebServiceBase, "http://10.0.0.2:8000");
    EXPECT_EQ(both.DefaultGateAddress, "gate.example:9000");
    EXPECT_EQ(both.VersionVal, "2.4");

    // Several bases (the gates of several shards), in the order given, each without its slash.
    commandLine.WebServiceBase = "http://10.0.0.2:8000/, https://10.0.0.3:8000";
    EXPECT_EQ(BuildSettings::Load(commandLine, std::nullopt, profile.Dir()).WebServiceBase,
              "http://10.0.0.2:8000,https://10.0.0.3:8000");

    // A file given by path replaces the profile's file.
    fs::path other = profile.Dir() / "other.json";
    WriteFile(other, R"({"VersionVal": "9.9"})");
    BuildSettings given = BuildSettings::Load({}, other, profile.Dir());
    EXPECT_EQ(given.VersionVal, "9.9");
    EXPECT_EQ(given.DefaultGateAddress, "127.0.0.1:18080");
}

TEST(BuildSettingsTest, BadInputIsLoggedAndLeavesTheDefault) {
    ScopedProfile profile;
    struct Case {
        const char* name;
        const char* file;  // nullptr: the given file does not exist
        const char* logged;
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot be read"},
        {"not json", "{ nope", "not a JSON object"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"gate with a path", R"({"DefaultGateAddress": "gate.example/evil"})", "DefaultGateAddress"},
        {"gate with a scheme", R"({"DefaultGateAddress": "http://gate.example"})", "DefaultGateAddress"},
        {"web base not http", R"({"WebServiceBase": "file:///etc"})", "WebServiceBase"},
        {"one web base of two not http", R"({"WebServiceBase": "http://a.example,file:///etc"})", "WebServiceBase"},
        {"an empty web base in the list", R"({"WebServiceBase": "http://a.example,,http://b.example"})",
         "WebServiceBase"},
        {"number instead of text", R"({"VersionVal": 2})", "must be a string"},
        {"unknown key", R"({"Colour": "red"})", "unknown key Colour"},
        {"reply time-out as text", R"({"ReplyTimeout": "10"})", "ReplyTimeout must be a number"},
        {"reply time-out of zero", R"({"ReplyTimeout": 0})", "ReplyTimeout 0"},
        {"negative reply time-out", R"({"ReplyTimeout": -3})", "ReplyTimeout -3"},
        {"reply time-out beyond an hour", R"({"ReplyTimeout": 1e9})", "ReplyTimeout 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = profile.Dir() / "case.json";
        fs::remove(file);
        if (c.file) WriteFile(file, c.file);
        LogCapture log;
        BuildSettings settings = BuildSettings::Load({}, file, profile.Dir());
        EXPECT_TRUE(log.Contains(c.logged));
        BuildSettings defaults;
        EXPECT_EQ(settings.WebServiceBase, defaults.WebServiceBase);
        EXPECT_EQ(settings.DefaultGateAddress, defaults.DefaultGateAddress);
        EXPECT_EQ(settings.VersionVal, defaults.VersionVal);
        EXPECT_EQ(settings.ReplyTimeout, defaults.ReplyTimeout);
    }
}

}  // namespace
}  // namespace sw
