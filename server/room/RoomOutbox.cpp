#include "server/room/RoomOutbox.h"

namespace sw {

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

RoomOutbox::RoomOutbox(SendFunction givenSend) : send(std::move(givenSend)) {
    // Until a server gives its own: one send per frame.
    sendMany = [this](std::uint64_t session, protocol::EClientMsg cmd,
                      std::span<const std::span<const std::uint8_t>> payloads) {
        for (const auto payload : payloads) {
            send(session, cmd, payload);
        }
    };
}

void RoomOutbox::Send(const RoomPlayer& to, protocol::EClientMsg cmd,
                      const google::protobuf::MessageLite& message) {
    message.SerializeToString(&scratch);
    send(to.Session, cmd, Bytes(scratch));
}

void RoomOutbox::SendEvent(const std::vector<const RoomPlayer*>& to, protocol::EGameEvent type,
                           const google::protobuf::MessageLite& data) {
    if (!to.empty()) {
        SendEventData(to, type, data.SerializeAsString());
    }
}

void RoomOutbox::SendEventData(const std::vector<const RoomPlayer*>& to, protocol::EGameEvent type,
                               const std::string& data) {
    if (to.empty()) {
        return;
    }
    protocol::GameEventPackage package;
    package.set_eventtype(type);
    package.set_data(data);
    package.SerializeToString(&scratch);
    const std::span<const std::uint8_t> bytes = Bytes(scratch);
    for (const RoomPlayer* player : to) {
        send(player->Session, protocol::GameEvent, bytes);
    }
}

void RoomOutbox::SendOp(const std::vector<const RoomPlayer*>& to, protocol::EOpType type, std::int32_t role,
                        const google::protobuf::MessageLite& data) {
    if (to.empty()) {
        return;
    }
    protocol::OpPack pack;
    pack.set_optype(type);
    pack.set_oprole(role);
    pack.set_data(data.SerializeAsString());
    pack.SerializeToString(&scratch);
    const std::span<const std::uint8_t> bytes = Bytes(scratch);
    for (const RoomPlayer* player : to) {
        send(player->Session, protocol::ReqOperate, bytes);
    }
}

void RoomOutbox::SendRoleData(const RoomPlayer& player) {
    protocol::UpdateRoleRes data;
    data.set_onlinetime(player.Record->OnlineTime);
    data.set_curblood(player.Record->CurBlood);
    data.set_hunger(player.Record->Hunger);
    data.set_thirst(player.Record->Thirst);
    Send(player, protocol::UpdateRoleData, data);
}

void RoomOutbox::QueueRelay(const protocol::OpPack& pack, const std::vector<const RoomPlayer*>& watchers) {
    const std::size_t offset = relayBytes.size();
    pack.AppendToString(&relayBytes);
    const auto index = static_cast<std::uint32_t>(relays.size());
    relays.push_back({offset, relayBytes.size() - offset});
    for (const RoomPlayer* watcher : watchers) {
        if (watcher->Slot >= relaysOfSlot.size()) {
            relaysOfSlot.resize(watcher->Slot + 1);
        }
        auto& mine = relaysOfSlot[watcher->Slot];
        if (mine.empty()) {
            relayWatchers.push_back(watcher);
        }
        mine.push_back(index);
    }
}

void RoomOutbox::SendRelays() {
    // Sending watcher by watcher (not mover by mover, a frame to every watcher in turn) writes
    // each connection's queue in one run: a crowd of 500 walking in one place is over a hundred
    // thousand frames a tick.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(relayBytes.data());
    for (const RoomPlayer* watcher : relayWatchers) {
        auto& mine = relaysOfSlot[watcher->Slot];
        relayBatch.clear();
        for (const std::uint32_t index : mine) {
            relayBatch.emplace_back(bytes + relays[index].Offset, relays[index].Size);
        }
        mine.clear();
        sendMany(watcher->Session, protocol::ReqOperate, relayBatch);
    }
    relayWatchers.clear();
    relays.clear();
    relayBytes.clear();
}

}  // namespace sw
