// Log lines of the server carry the prefix "server: ", so that in the integrated mode, where the
// client and the server share one log, a client-side check never matches a server line.
#pragma once

#include "platform/core/Log.h"

#include <string>
#include <string_view>

namespace sw::ServerLog {

inline void Info(std::string_view text) {
    Log::Info(std::string("server: ").append(text));
}
inline void Error(std::string_view text) {
    Log::Error(std::string("server: ").append(text));
}

}  // namespace sw::ServerLog
