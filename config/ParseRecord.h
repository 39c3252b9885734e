// Parses one serialized record; false when the bytes are not a valid encoding of it.
#pragma once

#include <climits>
#include <string_view>

namespace sw {

template <class Message>
bool ParseRecord(std::string_view bytes, Message& message) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    return message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace sw
