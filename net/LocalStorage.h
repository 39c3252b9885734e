// The few values kept between runs: the registered player name, the login cookie, the flag that
// registration is done and the HTTP gate address, over the profile's settings store. The cookie
// is sealed at rest and never logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sw {

class LocalStorage {
public:
    static constexpr const char* PlayerNameKey = "PlayerName";
    static constexpr const char* CookieKey = "Cookie";
    static constexpr const char* InitFlagKey = "InitFlag";
    static constexpr const char* DefaultServerKey = "DefalutServer";

    // Erases every stored setting, then stores the name, the cookie, InitFlag = 1 and
    // `defaultGate` (the build's default gate address), all in one transaction. None when it
    // was stored for good; otherwise what could not be written: the file of the failed write,
    // or the profile's folder when the store lives in memory (kept for this run only).
    static std::optional<std::filesystem::path> SetInitFlag(const std::string& name, const std::string& cookie,
                                                            const std::string& defaultGate);
    // Both InitFlag and a cookie that can be read back.
    static bool IsInited();
    // Once per damage: the profile's folder when its store was found damaged and reset (the
    // database moved aside when it opened, or a registration whose cookie no longer opens,
    // which is then erased). The damaged files stay in that folder under ".damaged" names.
    static std::optional<std::filesystem::path> TakeDamageNotice();
    static void SetCookie(const std::string& cookie);
    static std::string GetCookie();
    static std::string GetPlayerName();
    static void SetDefaultServerAddress(const std::string& address);
    static std::string GetDefalutServerAddress();
    static void Clear();
};

}  // namespace sw
