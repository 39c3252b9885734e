// Reads a nested serialized message (OpPack.Data, GameEventPackage.Data, AIAction.Data). A
// payload that does not parse throws, so that one message fails (logged by whoever catches:
// the hub's dispatch or the operation queue) and nothing is half-applied.
#pragma once

#include <stdexcept>
#include <string>

namespace sw {

template <class Message>
Message ParsePayload(const std::string& bytes) {
    Message message;
    if (!message.ParseFromString(bytes)) throw std::runtime_error("payload does not parse as " + message.GetTypeName());
    return message;
}

}  // namespace sw
