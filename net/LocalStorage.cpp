#include "net/LocalStorage.h"

#include "platform/core/Log.h"
#include "platform/store/Profile.h"

namespace sw {

std::optional<std::filesystem::path> LocalStorage::SetInitFlag(const std::string& name, const std::string& cookie,
                                                               const std::string& gate) {
    // Erase and the new registration go in one transaction: a crash in between must not leave a
    // device that has lost its old cookie without having stored the new one.
    SettingsBatch batch;
    batch.DeleteAll()
        .SetString(PlayerNameKey, name)
        .SetSecret(CookieKey, cookie)
        .SetInt(InitFlagKey, 1)
        .SetString(DefaultServerKey, gate);
    std::shared_ptr<SettingsStore> store = Profile::Settings();
    if (!store->Apply(batch)) {
        Log::Error("SetInitFlag: the registration could not be stored in " + store->LastFailedFile().string());
        return store->LastFailedFile();
    }
    Log::Info("SetServerAddress:" + gate);
    if (!store->IsPersistent()) return store->Directory();
    return std::nullopt;
}

std::optional<std::filesystem::path> LocalStorage::TakeDamageNotice() {
    std::shared_ptr<SettingsStore> store = Profile::Settings();
    bool damaged = !store->DamagedFiles().empty();
    store->ForgetDamage();
    // A registration that can no longer be used: its cookie does not open (key lost, damaged
    // or replaced). Erased, so the registration that follows starts clean.
    if (store->HasKey(InitFlagKey) && store->HasKey(CookieKey) && !store->GetSecret(CookieKey)) {
        store->DeleteAll();
        damaged = true;
    }
    if (!damaged) return std::nullopt;
    Log::Error("the local profile in " + store->Directory().string() + " was damaged and has been reset");
    return store->Directory();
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
