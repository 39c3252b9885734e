/*
 * Tests the registration data that LocalStorage keeps in the profile's settings store: player
 * name, cookie, init flag and default server. The tests write through LocalStorage or directly
 * through Profile::Settings, then read back through LocalStorage, through a second SQLite
 * connection or from the raw files. Profile::Close stands in for a program restart, since the next
 * access has to open the store from disk again.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "net/LocalStorage.h"
#include "platform/core/Log.h"
#include "platform/store/Profile.h"
#include "platform/store/ScopedProfile.h"

namespace sw {
namespace {

namespace fs = std::filesystem;

constexpr const char* Gate = "gate.example:8080";

class LocalStorageTest : public ::testing::Test {
protected:

    // The stored keys as the database holds them, read beside the store.
    std::set<std::string> StoredKeys() const {
        // A separate read-only connection lists every row, including keys that LocalStorage has no
        // getter for. The text SQLite returns is valid only until the next step, so each key is
        // copied into the set at once.
        std::set<std::string> keys;
        sqlite3* db = nullptr;
        EXPECT_EQ(
            sqlite3_open_v2((profile.Dir() / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT key FROM settings", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return keys;
    }

    ScopedProfile profile;
};

TEST_F(LocalStorageTest, FreshProfileIsNotRegistered) {
    EXPECT_FALSE(LocalStorage::IsInited());
    EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), "");
    EXPECT_EQ(LocalStorage::GetCookie(), "");
    EXPECT_EQ(LocalStorage::GetPlayerName(), "");
}

TEST_F(LocalStorageTest, RegisteredOnlyWithBothFlagAndCookie) {
    struct Case {
        const char* name;
        bool flag;
        bool cookie;
        bool inited;
    };
    // The fourth combination, neither flag nor cookie, is what the fresh profile test covers.
    const Case cases[] = {
        {"cookie without flag", false, true, false},
        {"flag without cookie", true, false, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the cookie of the first case would still be there in the second and make
        // it look registered.
        LocalStorage::Clear();
        if (c.flag) Profile::Settings()->SetInt(LocalStorage::InitFlagKey, 1);
        if (c.cookie) LocalStorage::SetCookie("cookie");
        EXPECT_EQ(LocalStorage::IsInited(), c.inited);
    }
}

TEST_F(LocalStorageTest, SetInitFlagLeavesExactlyTheRegistration) {
    // These entries have no part in a registration; SetInitFlag has to remove them as well as
    // write its own.
    Profile::Settings()->SetString("Leftover", "x");
    Profile::Settings()->SetInt("Volume", 3);
    LocalStorage::SetDefaultServerAddress("old.gate:1");
    LogCapture log;
    LocalStorage::SetInitFlag("岛民", "cookie-value", Gate);

    // Comparing whole sets fails on a leftover key as well as on a missing one.
    EXPECT_EQ(StoredKeys(), (std::set<std::string>{"PlayerName", "Cookie", "InitFlag", "DefalutServer"}));
    EXPECT_TRUE(LocalStorage::IsInited());
    EXPECT_EQ(LocalStorage::GetPlayerName(), "岛民");
    EXPECT_EQ(LocalStorage::GetCookie(), "cookie-value");
    EXPECT_EQ(Profile::Settings()->GetInt(LocalStorage::InitFlagKey), 1);
    EXPECT_EQ(LocalStorage::GetDefalutServerAddress(), "gate.example:8080");
    EXPECT_TRUE(log.Contains("SetServerAddress:gate.example:8080"));

    // Survives a restart of the program.
    Profile::Close();
    EXPECT_TRUE(LocalStorage::IsInited());
    EXPECT_EQ(LocalStorage::GetCookie(), "cookie-value");
}

TEST_F(LocalStorageTest, CookieNeverAppearsInTheProfileOrTheLog) {
    const std::string cookie = "Zq8-cookie-plaintext-7Hc";
    // The capture starts before the first write, so lines logged by either setter are searched
    // too.
    LogCapture log;
    LocalStorage::SetInitFlag("name", cookie, Gate);
    LocalStorage::SetCookie(cookie);
    // Stops the test if the cookie was not stored; the searches below would then succeed without
    // proving anything.
    ASSERT_EQ(LocalStorage::GetCookie(), cookie);

    std::size_t filesRead = 0;
    for (const auto& entry : fs::recursive_directory_iterator(profile.Dir())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The file is read as raw bytes, so a plaintext copy would be found wherever it lay,
        // including in SQLite's side files.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(cookie), std::string::npos) << entry.path();
        ++filesRead;
    }
    EXPECT_GE(filesRead, 2u);  // at least the database and its key
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.Text.find(cookie), std::string::npos) << line.Text;
}

TEST_F(LocalStorageTest, UnreadableStateMeansFreshRegistration) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& dir);
    };
    const Case cases[] = {
        {"key replaced",
         [](const fs::path& dir) {
             fs::remove(dir / "settings.key");
             std::ofstream(dir / "settings.key", std::ios::binary) << std::string(32, 'z');
         }},
        {"key removed", [](const fs::path& dir) { fs::remove(dir / "settings.key"); }},
        {"database overwritten",
         [](const fs::path& dir) {
             // SQLite can take pages from a leftover write-ahead log, so the side files go before
             // the main file is overwritten.
             for (const char* name : {"settings.db-wal", "settings.db-shm"}) fs::remove(dir / name);
             std::ofstream(dir / "settings.db", std::ios::binary | std::ios::trunc)
                 << std::string(8192, '\x7f');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalStorage::SetInitFlag("name", "cookie", Gate);
        ASSERT_TRUE(LocalStorage::IsInited());
        // Closing first makes the next access open the damaged files; a store still open could
        // answer from what it had already loaded.
        Profile::Close();
        c.damage(profile.Dir());

        LogCapture log;
        EXPECT_FALSE(LocalStorage::IsInited());
        EXPECT_EQ(LocalStorage::GetCookie(), "");
        bool errorLogged = false;
        for (const LogLine& line : log.Lines()) errorLogged |= line.Level == ELogLevel::Error;
        // Losing the registration must not pass silently: at least one line of level Error is
        // required, whatever its text.
        EXPECT_TRUE(errorLogged);

        // Registering again must work on top of the damage with no cleaning up by hand. The
        // changed cookie shows that the value read is the new one.
        LocalStorage::SetInitFlag("name", "cookie-2", Gate);
        EXPECT_TRUE(LocalStorage::IsInited());
        EXPECT_EQ(LocalStorage::GetCookie(), "cookie-2");
    }
}

}  // namespace
}  // namespace sw
