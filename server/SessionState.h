// What the server knows about one connection: whether its client version passed, the account
// it logged in to (the account's one live record, shared with LiveRecords), the room it is in,
// and what it may still send. Touched only on the server's network thread.
#pragma once

#include "server/FrameBudget.h"
#include "server/PlayerRecord.h"
#include "server/RateLimit.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace sw {

struct SessionState {
    bool VersionAccepted = false;
    std::shared_ptr<PlayerRecord> Player;  // null: not logged in
    std::int32_t RoomID = 0;    // 0: in the lobby
    std::int32_t IDInRoom = 0;  // entity id while in a room
    bool Restarted = false;     // the last room entry was a restart
    // Log lines about what the connection sent (refused commands, payloads that do not parse)
    // stop after MaxLogLines, so one noisy or hostile client costs a few lines, not a disk.
    static constexpr int MaxLogLines = 8;
    int LinesLogged = 0;
    FrameBudget Frames;          // FloodLimits::Frames
    TokenBucket Registrations;   // FloodLimits::RegistrationsPerConnection
    // On the server's idle clock: when the connection was accepted and when its last command
    // arrived (the idle time-outs read them).
    std::chrono::steady_clock::time_point OpenedAt{};
    std::chrono::steady_clock::time_point LastHeard{};
};

}  // namespace sw
