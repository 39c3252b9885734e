/*
 * Decides by scanning characters alone, with no name lookup. A leading '[' selects the IPv6 path,
 * and otherwise the first colon ends the host. Host and port go to separate checkers, and both
 * must pass.
 */
#include "net/HostAddress.h"

#include <cctype>

namespace sw {

namespace {

bool IsLabelChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// A DNS name or dotted IPv4 address: dot-separated labels of letters, digits, '-' and '_'.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t labelStart = 0;
    // Runs one step past the end so the last label is closed by the same code as the others:
    // "a.bc" closes at i = 1 and i = 4, with lengths 1 and 2. A trailing dot leaves a last label
    // of length 0, which is refused.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            std::size_t length = i - labelStart;
            if (length == 0 || length > 63) return false;
            if (host[labelStart] == '-' || host[i - 1] == '-') return false;
            labelStart = i + 1;
        } else if (!IsLabelChar(host[i])) {
            return false;
        }
    }
    return true;
}

bool IsIpv6Literal(std::string_view text) {
    if (text.size() < 2 || text.size() > 45) return false;
    int colons = 0;
    for (char c : text) {
        if (c == ':') {
            ++colons;
        } else if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.') {
            return false;
        }
    }
    // Even the shortest form, "::", has two colons.
    return colons >= 2;
}

bool IsPort(std::string_view text) {
    // Five digits keep the value at 99999 or less, so it cannot overflow before the range check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

bool IsHostAddress(std::string_view address) {
    std::string_view host = address;
    std::string_view rest;
    if (!address.empty() && address.front() == '[') {
        std::size_t close = address.find(']');
        // In "[::1]:80" the bracket closes at 4, leaving "::1" as the literal and ":80" as the
        // rest.
        if (close == std::string_view::npos || !IsIpv6Literal(address.substr(1, close - 1))) return false;
        rest = address.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && IsPort(rest.substr(1));
    }
    if (std::size_t colon = address.find(':'); colon != std::string_view::npos) {
        host = address.substr(0, colon);
        // An IPv6 address without brackets fails here: "::1" splits into an empty host and ":1",
        // which is no port.
        if (!IsPort(address.substr(colon + 1))) return false;
    }
    return IsHostName(host);
}

}  // namespace sw
