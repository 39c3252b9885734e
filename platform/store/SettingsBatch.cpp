/*
 * Collects writes in call order in one vector of variants, each call returning the batch so that
 * calls can be chained, and overwrites the plaintext of its secret entries when the batch is
 * destroyed.
 */
#include "platform/store/SettingsBatch.h"

#include <sodium.h>

namespace sw {

SettingsBatch::~SettingsBatch() {
    for (auto& op : ops) {
        // get_if yields null for the other kinds of op, and an empty plaintext has nothing to
        // wipe.
        if (auto* secret = std::get_if<SecretOp>(&op); secret && !secret->Plaintext.empty()) {
            sodium_memzero(secret->Plaintext.data(), secret->Plaintext.size());
        }
    }
}

SettingsBatch& SettingsBatch::DeleteAll() {
    ops.emplace_back(DeleteAllOp{});
    return *this;
}

SettingsBatch& SettingsBatch::DeleteKey(std::string key) {
    ops.emplace_back(DeleteKeyOp{std::move(key)});
    return *this;
}

SettingsBatch& SettingsBatch::SetString(std::string key, std::string value) {
    ops.emplace_back(StringOp{std::move(key), std::move(value)});
    return *this;
}

SettingsBatch& SettingsBatch::SetInt(std::string key, std::int64_t value) {
    ops.emplace_back(IntOp{std::move(key), value});
    return *this;
}

SettingsBatch& SettingsBatch::SetSecret(std::string key, std::string plaintext) {
    ops.emplace_back(SecretOp{std::move(key), std::move(plaintext)});
    return *this;
}

}  // namespace sw
