#include "server/ServerFrame.h"

#include <cstring>

namespace sw {

namespace {

std::vector<std::uint8_t> Frame(std::int32_t lengthField, std::int16_t cmd,
                                std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame(ServerFrame::LengthSize + ServerFrame::CmdSize + payload.size());
    ServerFrame::PutHeader(frame.data(), lengthField, cmd);
    if (!payload.empty()) {
        std::memcpy(frame.data() + ServerFrame::LengthSize + ServerFrame::CmdSize, payload.data(),
                    payload.size());
    }
    return frame;
}

}  // namespace

std::optional<std::size_t> ServerFrame::BodyLength(std::span<const std::uint8_t, LengthSize> field) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(field[i]) << (8 * i);
    }
    // Read as signed: FF FF FF FF is -1, which gives a body of -5 and is refused below. A field of
    // 6 gives the smallest body, 2, and 2052 the largest, 2048.
    const auto length = static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
    const std::int64_t body = length - static_cast<std::int64_t>(LengthSize);
    if (body < static_cast<std::int64_t>(MinBody) || body > static_cast<std::int64_t>(MaxBody)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(body);
}

ServerFrame::Cut ServerFrame::CutFrame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < LengthSize) {
        return {};
    }
    const auto body = BodyLength(bytes.first<LengthSize>());
    if (!body) {
        return {EFrameCut::BadLength, {}, 0};
    }
    if (bytes.size() < LengthSize + *body) {
        return {};
    }
    return {EFrameCut::Frame, bytes.subspan(LengthSize, *body), LengthSize + *body};
}

std::int16_t ServerFrame::Cmd(std::span<const std::uint8_t> body) {
    // The low byte comes first: 34 12 is command 0x1234.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(body[0]) | static_cast<std::uint16_t>(body[1])
                                                                               << 8);
}

std::optional<std::vector<std::uint8_t>> ServerFrame::Build(std::int16_t cmd,
                                                            std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    // The pointer leads into frame, which must not grow before the payload is copied.
    std::uint8_t* at = AppendHeader(frame, cmd, payload.size());
    if (!at) {
        return std::nullopt;
    }
    if (!payload.empty()) {
        std::memcpy(at, payload.data(), payload.size());
    }
    return frame;
}

std::vector<std::uint8_t> ServerFrame::BuildClientFrame(std::int16_t cmd,
                                                        std::span<const std::uint8_t> payload) {
    // Three payload bytes give 9 here, where Build would write 5.
    return Frame(static_cast<std::int32_t>(LengthSize + CmdSize + payload.size()), cmd, payload);
}

}  // namespace sw
