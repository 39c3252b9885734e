/*
 * Turns an untrusted reply body into a JSON object in two stages, Base64 and then JSON, and logs a
 * shortened, printable excerpt when either stage fails.
 */
#include "net/WebReply.h"

#include <sodium.h>

#include "platform/core/Log.h"

namespace sw {

std::string LogSafe(std::string_view text) {
    constexpr std::size_t limit = 120;
    std::string out;
    for (char c : text.substr(0, limit)) {
        auto byte = static_cast<unsigned char>(c);
        out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::optional<nlohmann::json> DecodeWebReply(std::string_view body, std::string_view what) {
    // Base64 yields three bytes for four characters, so the body's own size is always enough.
    std::string bytes(body.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, libsodium can succeed after stopping at a foreign character;
    // comparing end with the body's end rejects such trailing text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), body.data(),
                          body.size(), " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != body.data() + body.size()) {
        Log::Error(std::string(what) + ": reply is not Base64: " + LogSafe(body));
        return std::nullopt;
    }
    bytes.resize(length);
    // The parser rejects text that is not UTF-8.
    nlohmann::json node = nlohmann::json::parse(bytes, nullptr, false);
    // Exceptions are turned off in the parse call, so a syntax error shows up as a discarded
    // value.
    if (node.is_discarded() || !node.is_object()) {
        Log::Error(std::string(what) + ": reply is not a JSON object: " + LogSafe(bytes));
        return std::nullopt;
    }
    return node;
}

}  // namespace sw
