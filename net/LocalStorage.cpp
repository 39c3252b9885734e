#include "net/LocalStorage.h"

#include "platform/core/Log.h"
#include "platform/store/Profile.h"

namespace sw {

void LocalStorage::SetInitFlag(const std::string& name, const std::string& cookie, const std::string& gate) {
    // Erase and the new registration go in one transaction: a crash in between must not leave a
    // device that has lost its old cookie without having stored the new one.
    SettingsBatch batch;
    batch.DeleteAll()
        .SetString(PlayerNameKey, name)
        .SetSecret(CookieKey, cookie)
        .SetInt(InitFlagKey, 1)
        .SetString(DefaultServerKey, gate);
    if (Profile::Settings()->Apply(batch)) {
        Log::Info("SetServerAddress:" + gate);
    } else {
        Log::Error("SetInitFlag: the registration could not be stored");
    }
}

bool LocalStorage::IsInited() {
    std::shared_ptr<SettingsStore> store = Profile::Settings();
    return store->HasKey(InitFlagKey) && store->HasKey(CookieKey) && store->GetSecret(CookieKey).has_value();
}

void LocalStorage::SetCookie(const std::string& cookie) {
    if (!Profile::Settings()->SetSecret(CookieKey, cookie))
        Log::Error("SetCookie: the cookie could not be stored");
}

std::string LocalStorage::GetCookie() {
    return Profile::Settings()->GetSecret(CookieKey).value_or("");
}

std::string LocalStorage::GetPlayerName() {
    return Profile::Settings()->GetString(PlayerNameKey).value_or("");
}

void LocalStorage::SetDefaultServerAddress(const std::string& address) {
    Profile::Settings()->SetString(DefaultServerKey, address);
    Log::Info("SetServerAddress:" + address);
}

std::string LocalStorage::GetDefalutServerAddress() {
    return Profile::Settings()->GetString(DefaultServerKey).value_or("");
}

void LocalStorage::Clear() {
    Profile::Settings()->DeleteAll();
}

}  // namespace sw
