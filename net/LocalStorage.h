// The few values kept between runs: the registered player name, the login cookie, the flag that
// registration is done and the HTTP gate address, over the profile's settings store. The cookie
// is sealed at rest and never logged.
#pragma once

#include <string>

namespace sw {

class LocalStorage {
public:
    static constexpr const char* PlayerNameKey = "PlayerName";
    static constexpr const char* CookieKey = "Cookie";
    static constexpr const char* InitFlagKey = "InitFlag";
    static constexpr const char* DefaultServerKey = "DefalutServer";

    // Erases every stored setting, then stores the name, the cookie, InitFlag = 1 and
    // `defaultGate` (the build's default gate address), all in one transaction.
    static void SetInitFlag(const std::string& name, const std::string& cookie, const std::string& defaultGate);
    // Both InitFlag and a cookie that can be read back.
    static bool IsInited();
    static void SetCookie(const std::string& cookie);
    static std::string GetCookie();
    static std::string GetPlayerName();
    static void SetDefaultServerAddress(const std::string& address);
    static std::string GetDefalutServerAddress();
    static void Clear();
};

}  // namespace sw
