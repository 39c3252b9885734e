#include "server/AccountStore.h"

#include <sodium.h>

namespace sw {

std::string AccountStore::NewCookie() {
    std::array<unsigned char, 16> bits{};
    randombytes_buf(bits.data(), bits.size());
    // Each byte becomes two hex digits, so 16 bytes give 32 characters and the array has a 33rd
    // for the terminator that sodium_bin2hex writes. The returned string takes the 32 digits only.
    std::array<char, 2 * 16 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), bits.data(), bits.size());
    sodium_memzero(bits.data(), bits.size());
    return std::string(hex.data(), std::size_t{2} * 16);
}

AccountStore::CookieHash AccountStore::HashCookie(std::string_view cookie) {
    static_assert(std::tuple_size_v<CookieHash> == crypto_generichash_BYTES);
    CookieHash hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(cookie.data()),
                       cookie.size(), nullptr, 0);
    return hash;
}

}  // namespace sw
