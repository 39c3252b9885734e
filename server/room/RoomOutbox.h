// How a room's messages leave: each message is serialized once whatever the number of its
// recipients, and a tick's move relays are batched watcher by watcher. All of it goes out
// through the send functions the room's owner gives.
#pragma once

#include "server/room/RoomPlayer.h"

#include "Protocol.pb.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sw {

class RoomOutbox {
public:
    using SendFunction = std::function<void(std::uint64_t session, protocol::EClientMsg cmd,
                                            std::span<const std::uint8_t> payload)>;
    // Several frames of one command to one session, in order (the relays of a tick).
    using SendManyFunction = std::function<void(std::uint64_t session, protocol::EClientMsg cmd,
                                                std::span<const std::span<const std::uint8_t>> payloads)>;

    explicit RoomOutbox(SendFunction send);
    // Its default batch sender points at itself.
    RoomOutbox(const RoomOutbox&) = delete;
    RoomOutbox& operator=(const RoomOutbox&) = delete;

    // By default a batch is one `send` per frame; a server whose sends must first find the
    // connection gives a function that finds it once (not empty).
    void SetSendMany(SendManyFunction function) { sendMany = std::move(function); }

    void SendBytes(std::uint64_t session, protocol::EClientMsg cmd, std::span<const std::uint8_t> payload) {
        send(session, cmd, payload);
    }
    void Send(const RoomPlayer& to, protocol::EClientMsg cmd, const google::protobuf::MessageLite& message);
    void SendEvent(const std::vector<const RoomPlayer*>& to, protocol::EGameEvent type,
                   const google::protobuf::MessageLite& data);
    // The same with the event's data already serialized.
    void SendEventData(const std::vector<const RoomPlayer*>& to, protocol::EGameEvent type,
                       const std::string& data);
    void SendOp(const std::vector<const RoomPlayer*>& to, protocol::EOpType type, std::int32_t role,
                const google::protobuf::MessageLite& data);
    // UpdateRoleData with the player's online time, health, hunger and thirst.
    void SendRoleData(const RoomPlayer& player);

    // A tick's relays: each pack is serialized once and noted for each of its watchers (players
    // filed in the area grid); SendRelays then hands every watcher its packs in one batch, in
    // the order they were queued.
    void QueueRelay(const protocol::OpPack& pack, const std::vector<const RoomPlayer*>& watchers);
    void SendRelays();

private:
    SendFunction send;
    SendManyFunction sendMany;
    std::string scratch;
    // The relays of one tick: their frames back to back and each one's extent, the relays due
    // to each watcher (by its grid slot), the watchers with any, and one watcher's batch.
    struct Relay {
        std::size_t Offset = 0;
        std::size_t Size = 0;
    };
    std::string relayBytes;
    std::vector<Relay> relays;
    std::vector<std::vector<std::uint32_t>> relaysOfSlot;
    std::vector<const RoomPlayer*> relayWatchers;
    std::vector<std::span<const std::uint8_t>> relayBatch;
};

}  // namespace sw
