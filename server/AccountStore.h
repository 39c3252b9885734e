// The accounts of the server in SQLite: players (name, device, the player record) and their
// sold-goods mails. Write-ahead logging; every write is one transaction; every statement is
// prepared with bound parameters. The login cookie is 128 random bits shown to the client as 32
// hex digits; the database keeps only its BLAKE2b digest, so a copy of the file logs no one in.
// One AccountStore is used from one thread; several stores (processes) may share a file.
#pragma once

#include "server/PlayerRecord.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace sw {

struct DeviceInfo {
    std::string ID;
    std::string Name;
    std::string Model;
};

enum class ERegisterError { NameTaken, StoreFailed };

struct Registration {
    PlayerRecord Player;
    std::string Cookie;  // the secret: goes to the client once, never to a log
};

struct RegisterResult {
    std::optional<Registration> Ok;
    ERegisterError Error = ERegisterError::StoreFailed;
};

class AccountStore {
public:
    // Opens (and creates) the database; nullptr, with the reason logged, on failure.
    static std::unique_ptr<AccountStore> Open(const std::filesystem::path& file);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Creates a player named `initial.Name` with the values of `initial` and a fresh cookie.
    // The name must be free (names are unique, compared byte for byte).
    RegisterResult Register(const PlayerRecord& initial, const DeviceInfo& device);

    std::optional<PlayerRecord> FindByCookie(std::string_view cookie);
    std::optional<PlayerRecord> FindById(std::int64_t id);

    // Writes every value of the record (found by Id); false (logged) when it failed.
    bool SavePlayer(const PlayerRecord& player);

    bool AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn);
    // Mails not yet delivered, oldest first.
    std::vector<MailRecord> PendingMails(std::int64_t playerId);
    // Marks mails as delivered (they are not sent again); only mails of `playerId` are touched.
    bool MarkDelivered(std::int64_t playerId, const std::vector<std::int64_t>& mailIds);

    static std::string NewCookie();

private:
    explicit AccountStore(sqlite3* db);
    sqlite3* db;
};

}  // namespace sw
