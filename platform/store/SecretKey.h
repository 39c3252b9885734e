// The key that seals secret settings (the login cookie) at rest: 32 random bytes in a file of
// mode 0600 beside the settings database, made on first use. Values are sealed with
// crypto_secretbox (XSalsa20-Poly1305), a fresh random nonce in front of each box.
#pragma once

#include <sodium.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

class SecretKey {
public:
    explicit SecretKey(std::filesystem::path file);
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // Nonce and box of `plaintext`; the key file is created if there is none (or replaced if it
    // is damaged). nullopt, with the reason logged, when no usable key can be had.
    std::optional<std::string> Seal(std::string_view plaintext);
    // The plaintext of a sealed value; nullopt, logged, when the key is missing or damaged or
    // the value was not sealed with it.
    std::optional<std::string> Open(std::string_view sealed);

    const std::filesystem::path& File() const { return file; }

private:
    enum class ELoad { Loaded, Missing, Damaged, Unreadable };
    ELoad Load();
    bool Create(bool replaceDamaged);

    std::filesystem::path file;
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
    bool loaded = false;
};

}  // namespace sw
