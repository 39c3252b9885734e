// Arbitrary reply bodies through the decoding of discovery and version-query replies, and every
// string that comes out of them (and the raw input) through the gate address check. An address
// the check accepts must never carry anything that could change what a URL means.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/HostAddress.h"
#include "net/WebReply.h"

namespace {

void CheckAddress(std::string_view address) {
    if (!sw::IsHostAddress(address)) return;
    if (address.empty() || address.size() > 253 + 6) __builtin_trap();
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) __builtin_trap();
        if (c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || c == '%') __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    CheckAddress(body);
    auto node = sw::DecodeWebReply(body, "fuzz");
    if (!node) return 0;
    if (!node->is_object()) __builtin_trap();
    for (const char* key : {"server", "maintain", "newver"}) {
        auto value = node->find(key);
        if (value != node->end() && value->is_string()) CheckAddress(value->get_ref<const std::string&>());
    }
    return 0;
}
