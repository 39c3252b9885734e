#include "net/Package.h"

#include "platform/core/Log.h"

#include <cstring>
#include <string>

namespace sw {

namespace {

void PutLe32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

std::vector<std::uint8_t> BuildFrame(std::int16_t cmd, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> frame(Package::SendHeaderSize + data.size());
    // The length counts the header too: three payload bytes give a 9-byte frame that starts 09 00
    // 00 00.
    PutLe32(frame.data(), static_cast<std::uint32_t>(frame.size()));
    // Shifting the unsigned form keeps sign bits out: -2 becomes 0xFFFE and goes out as FE FF.
    auto ucmd = static_cast<std::uint16_t>(cmd);
    frame[4] = static_cast<std::uint8_t>(ucmd);
    frame[5] = static_cast<std::uint8_t>(ucmd >> 8);
    if (!data.empty()) std::memcpy(frame.data() + Package::SendHeaderSize, data.data(), data.size());
    return frame;
}

}  // namespace

Package::Package(protocol::EClientMsg command, std::vector<std::uint8_t> payload)
    : cmd(static_cast<std::int16_t>(command)), data(std::move(payload)) {}

Package::Package(protocol::EClientMsg command, std::span<const std::uint8_t> payload)
    : cmd(static_cast<std::int16_t>(command)), data(payload.begin(), payload.end()) {}

std::optional<Package> Package::FromMessage(protocol::EClientMsg command, const google::protobuf::MessageLite& message) {
    const std::size_t size = message.ByteSizeLong();
    const auto refuse = [&](const std::string& why) {
        Log::Error("not sent: " + protocol::EClientMsg_Name(command) + " (" + message.GetTypeName() + ") " + why);
        return std::nullopt;
    };
    // Also keeps the size within the int that SerializeToArray takes.
    if (size > MaxSendPayload)
        return refuse("is " + std::to_string(size) + " bytes, more than the " + std::to_string(MaxSendPayload) +
                      " a frame to the server holds");
    std::vector<std::uint8_t> bytes(size);
    if (size > 0 && !message.SerializeToArray(bytes.data(), static_cast<int>(size)))
        return refuse("does not serialise");
    return Package(command, std::move(bytes));
}

Package::Package(protocol::EClientMsg command, std::uint8_t oneByte)
    : cmd(static_cast<std::int16_t>(command)), data{oneByte} {}

Package Package::FromBody(std::span<const std::uint8_t> body) {
    Package pkg;
    // Too short for a command: the result is the default package, command 0 with no payload.
    if (body.size() < CmdSize) return pkg;
    pkg.cmd = static_cast<std::int16_t>(static_cast<std::uint16_t>(body[0] | (body[1] << 8)));
    pkg.data.assign(body.begin() + CmdSize, body.end());
    return pkg;
}

std::vector<std::uint8_t> Package::BuildSendPackage(protocol::EClientMsg cmd,
                                                    std::span<const std::uint8_t> data) {
    return BuildFrame(static_cast<std::int16_t>(cmd), data);
}

std::vector<std::uint8_t> Package::BuildSendPackage(const Package& pkg) {
    return BuildFrame(pkg.cmd, pkg.data);
}

}  // namespace sw
