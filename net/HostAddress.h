// The check every gate address passes before it is stored or put into a URL: a host name, an
// IPv4 address or a bracketed IPv6 address, optionally followed by ":" and a port 1-65535.
// Nothing else: no scheme, user, path, query, fragment, blanks or control characters.
#pragma once

#include <string_view>

namespace sw {

bool IsHostAddress(std::string_view address);

}  // namespace sw
