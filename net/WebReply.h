// Decoding of the web service's and the gate's replies: the body is a JSON object encoded as
// Base64 (standard alphabet) text; the bytes must be UTF-8. Kept apart from WebClient so the
// decoding can be fuzzed on its own.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

// The JSON object of a reply body (blanks and line breaks between the Base64 characters are
// allowed); nullopt, with an error line naming `what`, for anything else.
std::optional<nlohmann::json> DecodeWebReply(std::string_view body, std::string_view what);

// A value from outside made safe for one log line: control characters shown as '?', cut short.
std::string LogSafe(std::string_view text);

}  // namespace sw
