#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/Profile.h"
#include "platform/store/ScopedProfile.h"
#include "platform/store/SettingsStore.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    ScopedProfile profile;
    fs::path Path(const char* name) const { return profile.Dir() / name; }
    // Opens a store of its own on the profile directory instead of the shared one from
    // Profile::Settings, so a test decides when it is closed.
    std::unique_ptr<SettingsStore> OpenStore() const { return SettingsStore::Open(profile.Dir()); }
};

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::size_t ErrorCount(const LogCapture& log) {
    std::size_t count = 0;
    for (const LogLine& line : log.Lines()) count += line.Level == ELogLevel::Error ? 1 : 0;
    return count;
}

unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type and keeps the permission bits: a regular file's 0100600 becomes
    // 0600.
    return info.st_mode & 0777;
}

TEST_F(SettingsStoreTest, ValuesKeepTheirKindAndSurviveReopening) {
    {
        // The inner scope destroys this store, so the reads further down go to a newly opened one.
        auto store = OpenStore();
        ASSERT_TRUE(store->IsPersistent());
        // The quote and the SQL text must be stored as plain data; pasted into a statement they
        // would break it.
        EXPECT_TRUE(store->SetString("name", "海岛 'x'; DROP TABLE settings;--"));
        EXPECT_TRUE(store->SetInt("flag", 1));
        // This is -(2^53 + 1), which a double cannot hold: passing through one would change the
        // final 3 to a 2.
        EXPECT_TRUE(store->SetInt("big", -9007199254740993));
        // The explicit length keeps the zero byte and the b; built from the literal alone, the
        // string would end after a.
        EXPECT_TRUE(store->SetSecret("secret", std::string("a\0b", 3)));
        EXPECT_TRUE(store->SetString("empty", ""));
        // Writing an existing key again must succeed and replace the row, not fail as a duplicate.
        EXPECT_TRUE(store->SetString("name", "海岛 'x'; DROP TABLE settings;--"));
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetString("name"), "海岛 'x'; DROP TABLE settings;--");
    EXPECT_EQ(store->GetInt("flag"), 1);
    EXPECT_EQ(store->GetInt("big"), -9007199254740993);
    EXPECT_EQ(store->GetSecret("secret"), std::string("a\0b", 3));
    // An empty string is a stored value, distinct from the nullopt of a missing key.
    EXPECT_EQ(store->GetString("empty"), "");
    EXPECT_TRUE(store->HasKey("empty"));

    // A key read as another kind is absent for that kind, but the key exists.
    EXPECT_EQ(store->GetString("flag"), std::nullopt);
    EXPECT_EQ(store->GetInt("name"), std::nullopt);
    EXPECT_EQ(store->GetString("secret"), std::nullopt);
    EXPECT_TRUE(store->HasKey("flag"));
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetString("missing"), std::nullopt);

    EXPECT_TRUE(store->DeleteKey("flag"));
    EXPECT_FALSE(store->HasKey("flag"));
    EXPECT_TRUE(store->HasKey("name"));
    EXPECT_TRUE(store->DeleteAll());
    for (const char* key : {"name", "big", "secret", "empty"}) EXPECT_FALSE(store->HasKey(key)) << key;
}

TEST_F(SettingsStoreTest, ProfileDirectoryAndKeyAreOwnerOnly) {
    // Neither of these two levels exists yet, so Open has to create the whole path.
    fs::path dir = profile.Dir() / "nested" / "profile";
    auto store = SettingsStore::Open(dir);
    ASSERT_TRUE(store->IsPersistent());
    EXPECT_FALSE(fs::exists(dir / SettingsStore::KeyName)) << "the key is made on first use only";
    ASSERT_TRUE(store->SetSecret("Cookie", "c"));
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(Mode(dir / SettingsStore::KeyName), 0600u);
    EXPECT_EQ(fs::file_size(dir / SettingsStore::KeyName), 32u);
    // The database and its log files hold the same settings.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = (dir / SettingsStore::DatabaseName).string() + suffix;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(Mode(file), 0600u) << file;
    }
}

TEST_F(SettingsStoreTest, FilesLeftReadableByAnOlderRunAreMadeOwnerOnly) {
    fs::path dir = profile.Dir() / "older";
    {
        auto store = SettingsStore::Open(dir);
        ASSERT_TRUE(store->SetString("name", "x"));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = (dir / SettingsStore::DatabaseName).string() + suffix;
        // Mode 0644 lets group and others read. The side files are usually gone after the clean
        // close above, hence the test for existence.
        if (fs::exists(file)) fs::permissions(file, fs::perms(0644), fs::perm_options::replace);
    }
    auto store = SettingsStore::Open(dir);
    // The write makes SQLite create its side files again, so all three can be checked below.
    ASSERT_TRUE(store->SetString("name", "y"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = (dir / SettingsStore::DatabaseName).string() + suffix;
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(Mode(file), 0600u) << file;
    }
}

TEST_F(SettingsStoreTest, BatchIsAllOrNothing) {
    auto store = OpenStore();
    ASSERT_TRUE(store->SetString("old", "kept"));
    // A key file that cannot be opened makes the secret of the batch fail.
    fs::create_symlink(profile.Dir() / "nowhere", Path(SettingsStore::KeyName));
    LogCapture log;
    SettingsBatch batch;
    // The clear and the first value come before the failing secret and the flag after it. A store
    // that applied the steps without a transaction would already have lost "old".
    batch.DeleteAll().SetString("new", "value").SetSecret("Cookie", "c").SetInt("flag", 1);
    EXPECT_FALSE(store->Apply(batch));
    EXPECT_EQ(store->GetString("old"), "kept");
    EXPECT_FALSE(store->HasKey("new"));
    EXPECT_FALSE(store->HasKey("flag"));
    EXPECT_TRUE(log.Contains("cannot be read"));

    SettingsBatch good;
    // The unusable key file is still in place, but this batch has no secret and must succeed. The
    // steps run in order: clearing last would wipe the new values.
    good.DeleteAll().SetString("new", "value").SetInt("flag", 1);
    EXPECT_TRUE(store->Apply(good));
    EXPECT_FALSE(store->HasKey("old"));
    EXPECT_EQ(store->GetString("new"), "value");
    EXPECT_EQ(store->GetInt("flag"), 1);
}

TEST_F(SettingsStoreTest, DamagedDatabaseIsKeptAsideAndAFreshOneStarted) {
    // A run of x bytes lacks the header SQLite expects, so the file cannot be opened as a
    // database.
    WriteFile(Path(SettingsStore::DatabaseName), std::string(4096, 'x'));
    LogCapture log;
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(log.Contains("cannot be read"));
    EXPECT_TRUE(fs::exists(Path("settings.db.damaged")));
    EXPECT_FALSE(store->HasKey("anything"));
    EXPECT_TRUE(store->SetString("k", "v"));
    // Closes the store before the next line opens another, which shows that the replacement
    // database is on disk and not just in memory.
    store.reset();
    EXPECT_EQ(OpenStore()->GetString("k"), "v");
}

TEST_F(SettingsStoreTest, UnusableDirectoryFallsBackToMemory) {
    // A plain file in the place of a parent directory makes creating the profile fail even for
    // root, whom permission bits would not stop.
    WriteFile(Path("plain-file"), "x");
    LogCapture log;
    auto store = SettingsStore::Open(Path("plain-file") / "profile");
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(log.Contains("kept in memory"));
    EXPECT_TRUE(store->SetString("k", "v"));
    EXPECT_EQ(store->GetString("k"), "v");
}

TEST_F(SettingsStoreTest, SecretsOpenOnlyWithTheirKey) {
    auto store = OpenStore();
    ASSERT_TRUE(store->SetSecret("Cookie", "cookie-1"));
    store.reset();

    struct Case {
        const char* name;
        std::string keyBytes;  // empty: remove the key file
    };
    // A key file must hold 32 bytes. The 7-byte one fails on its length, while the last has the
    // right length but is not the key the secret was stored with.
    const Case cases[] = {
        {"missing key", ""},
        {"truncated key", std::string(7, 'k')},
        {"another key", std::string(32, 'k')},
    };
    fs::path keyFile = Path(SettingsStore::KeyName);
    fs::path saved = Path("saved.key");
    fs::copy_file(keyFile, saved);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(keyFile);
        if (!c.keyBytes.empty()) WriteFile(keyFile, c.keyBytes);
        LogCapture log;
        auto reopened = OpenStore();
        // The entry is still listed, since HasKey asks only whether it exists; it is the read that
        // needs the key.
        EXPECT_TRUE(reopened->HasKey("Cookie"));
        EXPECT_EQ(reopened->GetSecret("Cookie"), std::nullopt);
        // Exactly one error is allowed for opening, looking up and reading together, so the
        // failure is neither silent nor reported twice.
        EXPECT_EQ(ErrorCount(log), 1u);
    }
    // Writing a new secret over a damaged key replaces the key; the new secret reads back.
    fs::remove(keyFile);
    WriteFile(keyFile, std::string(7, 'k'));
    {
        auto reopened = OpenStore();
        EXPECT_TRUE(reopened->SetSecret("Cookie", "cookie-2"));
    }
    // A newly opened store reads the replaced key from disk, so the new secret does not depend on
    // a key remembered by the writer.
    EXPECT_EQ(OpenStore()->GetSecret("Cookie"), "cookie-2");
    EXPECT_TRUE(fs::exists(Path("settings.key.damaged")));
}

// A child commits numbered keys as fast as it can and reports each commit through a pipe; it is
// killed mid-stream. Every key it reported must be there afterwards and the store must open cleanly.
TEST_F(SettingsStoreTest, KillDuringWritesLosesNothingCommitted) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // The child opens its own store after the fork, because an SQLite connection must not be
        // carried across one.
        auto store = SettingsStore::Open(profile.Dir());
        for (int i = 0;; ++i) {
            std::string key = "key" + std::to_string(i);
            // _exit skips the destructors and exit handlers inherited from the parent's test run.
            // The codes 2, 3 and 4 tell which step failed.
            if (!store->SetString(key, "value" + std::to_string(i))) ::_exit(2);
            if (!store->SetSecret("secret" + std::to_string(i), "s" + std::to_string(i))) ::_exit(3);
            // The number goes out only after both writes have returned, so receiving i promises
            // that key i and secret i are committed. A write this small reaches a pipe whole,
            // never in part.
            if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(4);
        }
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end; otherwise the second read loop would never see the
    // end of the pipe after the child's death.
    int last = -1;
    int value = 0;
    while (last < 150 && ::read(pipeFds[0], &value, sizeof value) == sizeof value) last = value;
    // Reports count from 0, so a last value of 150 means 151 committed pairs. SIGKILL cannot be
    // caught, so the child gets no chance to close its database.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only if a signal ended the child. One that left through _exit failed at a write, and
    // its status is printed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;
    // Reports written before the kill landed.
    while (::read(pipeFds[0], &value, sizeof value) == sizeof value) last = value;
    ::close(pipeFds[0]);
    ASSERT_GE(last, 150);

    LogCapture log;
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_FALSE(log.Contains("cannot be read"));
    // Checks reported numbers only; the child may have committed one more pair, or half of one,
    // before the kill.
    for (int i = 0; i <= last; ++i) {
        ASSERT_EQ(store->GetString("key" + std::to_string(i)), "value" + std::to_string(i)) << i;
        ASSERT_EQ(store->GetSecret("secret" + std::to_string(i)), "s" + std::to_string(i)) << i;
    }
}

class ProfileDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        Profile::Select(std::nullopt);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(ProfileDirTest, DefaultFollowsXdgThenHomeAndSelectionWins) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    // An unset, empty or relative XDG_DATA_HOME is ignored and the path under HOME is used; only
    // the absolute one counts.
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/shorewild"},
        {nullptr, "/home/player/.local/share/shorewild"},
        {"", "/home/player/.local/share/shorewild"},
        {"relative/dir", "/home/player/.local/share/shorewild"},
    };
    ::setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) {
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(Profile::DefaultDir(), fs::path(c.expected));
        // Selecting nothing returns to the default directory, so Dir must follow the environment
        // of the current case.
        Profile::Select(std::nullopt);
        EXPECT_EQ(Profile::Dir(), fs::path(c.expected));
    }
    Profile::Select(fs::path("/tmp/chosen"));
    EXPECT_EQ(Profile::Dir(), fs::path("/tmp/chosen"));
    // An empty path counts as no selection rather than as the current directory.
    Profile::Select(fs::path());
    EXPECT_EQ(Profile::Dir(), Profile::DefaultDir());
}

TEST_F(ProfileDirTest, ConfigFollowsXdgThenHome) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/conf/xdg", "/conf/xdg/shorewild"},
        {nullptr, "/home/player/.config/shorewild"},
        {"", "/home/player/.config/shorewild"},
        {"relative/dir", "/home/player/.config/shorewild"},
    };
    ::setenv("HOME", "/home/player", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) {
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(Profile::ConfigDir(), fs::path(c.expected));
    }
}

TEST(ScopedProfileTest, EachProfileHasItsOwnStoreAndIsRemoved) {
    fs::path first;
    {
        ScopedProfile a;
        first = a.Dir();
        Profile::Settings()->SetString("who", "a");
        {
            ScopedProfile b;
            EXPECT_NE(b.Dir(), a.Dir());
            EXPECT_FALSE(Profile::Settings()->HasKey("who"));
            Profile::Settings()->SetString("who", "b");
        }
        // The end of the inner profile makes the outer one current again, with its own value for
        // the same key.
        EXPECT_EQ(Profile::Dir(), a.Dir());
        EXPECT_EQ(Profile::Settings()->GetString("who"), "a");
    }
    EXPECT_FALSE(fs::exists(first));
}

TEST(ScopedProfileTest, AStoreHeldAcrossASelectStaysUsableOnItsOwnProfile) {
    ScopedProfile a;
    // The shared pointer keeps this store object alive after the profile code has let go of it.
    std::shared_ptr<SettingsStore> held = Profile::Settings();
    {
        ScopedProfile b;  // the selection closes the store of profile a
        // The write has to land in the database of a although b is selected; the lookup through
        // Profile::Settings below shows that b did not receive it.
        held->SetString("who", "a");
        EXPECT_EQ(held->GetString("who"), "a");
        EXPECT_FALSE(Profile::Settings()->HasKey("who"));
    }
    // With b gone, a is selected again, and its store finds the value written through the held
    // pointer.
    EXPECT_EQ(Profile::Settings()->GetString("who"), "a");
}

}  // namespace
}  // namespace sw
