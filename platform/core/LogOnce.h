// An error line logged once per kind and engine, for faults a hostile peer can repeat at will
// (a flood of bad numbers must not become a flood of log lines). Outside an engine's frame
// every call logs.
#pragma once

#include <string>
#include <string_view>

namespace sw {

// Logs `text` as an error unless the current engine logged `kind` already; true when logged.
bool LogErrorOnce(std::string_view kind, const std::string& text);

}  // namespace sw
