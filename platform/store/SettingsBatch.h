// A list of settings writes that the store commits together in one transaction, or not at all.
// Used where a half-done write would leave an inconsistent profile (erase-then-register).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sw {

class SettingsBatch {
public:
    SettingsBatch() = default;
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    SettingsBatch(SettingsBatch&&) = default;
    SettingsBatch& operator=(SettingsBatch&&) = default;
    ~SettingsBatch();

    SettingsBatch& DeleteAll();
    SettingsBatch& DeleteKey(std::string key);
    SettingsBatch& SetString(std::string key, std::string value);
    SettingsBatch& SetInt(std::string key, std::int64_t value);
    // Stored encrypted; the plaintext is wiped from the batch when it goes away.
    SettingsBatch& SetSecret(std::string key, std::string plaintext);

    bool Empty() const { return ops.empty(); }

    struct DeleteAllOp {};
    struct DeleteKeyOp {
        std::string Key;
    };
    struct StringOp {
        std::string Key;
        std::string Value;
    };
    struct IntOp {
        std::string Key;
        std::int64_t Value;
    };
    struct SecretOp {
        std::string Key;
        std::string Plaintext;
    };
    using Op = std::variant<DeleteAllOp, DeleteKeyOp, StringOp, IntOp, SecretOp>;

    const std::vector<Op>& Ops() const { return ops; }

private:
    std::vector<Op> ops;
};

}  // namespace sw
