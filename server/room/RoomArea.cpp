#include "server/room/RoomArea.h"

#include "server/ServerFrame.h"
#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <google/protobuf/io/coded_stream.h>

#include <cmath>

namespace sw {

using RoomMath::Due;

RoomArea::RoomArea(RoomState& state, RoomOutbox& outbox)
    : state(state), outbox(outbox), grid(WorldTables::IslandSize, state.Tables.Global.aoidistance()) {}

void RoomArea::Tick(double now) {
    if (!Due(now, nextPassAt)) {
        return;
    }
    nextPassAt = now + Interval;
    ++pass;  // what an entity is described as is worked out again in every pass
    for (auto& [id, player] : state.Players) {
        if (player.Active) {
            Update(player);
        }
    }
}

void RoomArea::File(RoomPlayer& player) {
    player.Slot = grid.Place(player.Entity, player.X, player.Y);
    if (player.Slot >= slotPlayers.size()) {
        slotPlayers.resize(player.Slot + 1, nullptr);
    }
    slotPlayers[player.Slot] = &player;
}

void RoomArea::Enter(RoomPlayer& player) {
    player.Known.Clear();
    Changed();
    File(player);
}

void RoomArea::Unfile(std::int32_t entity, std::vector<const RoomPlayer*>* knowers) {
    const std::uint32_t slot = grid.SlotOf(entity);
    if (slot == AoiGrid::NoSlot) {
        return;
    }
    // Only players watch: a creature's going changes nobody's watchers.
    const bool isPlayer = PlayerAt(slot) != nullptr;
    for (auto& [id, player] : state.Players) {
        if (player.Known.Erase(slot)) {
            player.WatchedByStale = player.WatchedByStale || isPlayer;
            if (knowers && player.Active) {
                knowers->push_back(&player);
            }
        }
    }
    if (slot < slotPlayers.size()) {
        if (RoomPlayer* filed = slotPlayers[slot]) {
            filed->Slot = AoiGrid::NoSlot;
        }
        slotPlayers[slot] = nullptr;
    }
    grid.Remove(entity);
}

bool RoomArea::Knows(const RoomPlayer& player, std::int32_t entity) const {
    const std::uint32_t slot = grid.SlotOf(entity);
    return slot != AoiGrid::NoSlot && player.Known.Contains(slot);
}

const std::vector<const RoomPlayer*>& RoomArea::WatchedBy(const RoomPlayer& player) {
    if (player.WatchedByStale || player.WatchedByVersion != version) {
        player.WatchedBy.clear();
        player.Known.ForEach([&](std::uint32_t slot) {
            const RoomPlayer* other = PlayerAt(slot);
            if (other && other->Active && other->Known.Contains(player.Slot)) {
                player.WatchedBy.push_back(other);
            }
        });
        player.WatchedByVersion = version;
        player.WatchedByStale = false;
    }
    return player.WatchedBy;
}

std::vector<const RoomPlayer*> RoomArea::Watchers(const RoomPlayer& player, bool includeSelf) {
    const auto& watchedBy = WatchedBy(player);
    std::vector<const RoomPlayer*> out;
    out.reserve(watchedBy.size() + 1);
    if (includeSelf) {
        out.push_back(&player);
    }
    out.insert(out.end(), watchedBy.begin(), watchedBy.end());
    return out;
}

std::vector<const RoomPlayer*> RoomArea::CreatureWatchers(std::int32_t creature) const {
    std::vector<const RoomPlayer*> out;
    const std::uint32_t slot = grid.SlotOf(creature);
    if (slot == AoiGrid::NoSlot) {
        return out;
    }
    for (const auto& [id, player] : state.Players) {
        if (player.Active && player.Known.Contains(slot)) {
            out.push_back(&player);
        }
    }
    return out;
}

protocol::EntityData RoomArea::Describe(const RoomPlayer& player) {
    protocol::EntityData data;
    data.set_id(player.Entity);
    data.set_posx(player.X);
    data.set_posy(player.Y);
    data.set_name(player.Record->Name);
    data.set_resname(player.Form == pbcomm::FormZombie ? "zombie" : "role");
    data.set_weaponinhand(player.HandProp);
    data.set_speed(player.Speed);
    return data;
}

protocol::EntityData RoomArea::Describe(const Creature& creature) {
    protocol::EntityData data;
    data.set_id(creature.ID);
    data.set_posx(creature.X);
    data.set_posy(creature.Y);
    data.set_name(creature.Kind->name());  // the client finds the kind by this name
    data.set_resname(creature.Kind->resname());
    data.set_speed(creature.Speed);
    return data;
}

void RoomArea::Update(RoomPlayer& player) {
    const float distance = state.Tables.Global.aoidistance();
    std::vector<std::uint32_t> enteredSlots;
    staying.Clear();  // known and still within the leave distance
    const float leave = distance * LeaveFactor;
    grid.ForEachSlotWithin(player.X, player.Y, leave, [&](std::int32_t entity, std::uint32_t slot) {
        if (slot == player.Slot) {
            return;
        }
        if (player.Known.Contains(slot)) {
            staying.Insert(slot);
            return;
        }
        if (const RoomPlayer* other = PlayerAt(slot)) {
            if (!other->Dead && std::hypot(other->X - player.X, other->Y - player.Y) <= distance) {
                enteredSlots.push_back(slot);
            }
        } else if (const Creature* creature = state.FindCreature(entity)) {
            if (std::hypot(creature->X - player.X, creature->Y - player.Y) <= distance) {
                enteredSlots.push_back(slot);
            }
        }
    });
    // The usual pass in a settled crowd: nobody came or went.
    if (enteredSlots.empty() && staying.Size() == player.Known.Size()) {
        return;
    }
    std::vector<std::uint32_t> goneSlots;
    player.Known.ForEachNotIn(staying, [&](std::uint32_t slot) { goneSlots.push_back(slot); });
    for (const std::uint32_t slot : goneSlots) {
        player.Known.Erase(slot);
    }
    for (const std::uint32_t slot : enteredSlots) {
        player.Known.Insert(slot);
    }
    // Who watches whom changes only with players coming or going (not creatures), and only for
    // this player and those it was told of or told to forget.
    const auto touch = [&](std::uint32_t slot) {
        if (const RoomPlayer* other = PlayerAt(slot)) {
            other->WatchedByStale = true;
            player.WatchedByStale = true;
        }
    };
    for (const std::uint32_t slot : goneSlots) {
        touch(slot);
    }
    for (const std::uint32_t slot : enteredSlots) {
        touch(slot);
    }
    // The EntityDataList is put together from each entity's EntityData as serialized once for
    // this pass (a crowd arriving is every player told of every other: hundreds of thousands
    // of entries in one pass): its List entries (field 1) one after the other, then the
    // RemovedList packed (field 2), as the generated code writes them.
    // A crowd can outgrow one frame: the change then goes out in as many updates as it needs.
    // `bytes` bounds the size of the change from above without measuring the whole list again
    // for every entry (which made a crowd's arrival quadratic).
    using google::protobuf::io::CodedOutputStream;
    constexpr std::size_t Budget = ServerFrame::MaxPayload - 64;  // room for the event envelope
    constexpr std::size_t PackedHeader = 1 + 5;  // the removed list's tag and length
    constexpr char ListTag = (1 << 3) | 2;       // field 1, length-delimited
    constexpr char RemovedTag = (2 << 3) | 2;    // field 2, packed
    std::string list;
    std::string removed;
    std::size_t bytes = 0;
    const auto appendVarint = [](std::string& out, std::uint64_t value) {
        std::uint8_t buffer[10];
        const std::uint8_t* end = CodedOutputStream::WriteVarint64ToArray(value, buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(end - buffer));
    };
    const auto flush = [&] {
        if (!list.empty() || !removed.empty()) {
            if (!removed.empty()) {
                list.push_back(RemovedTag);
                appendVarint(list, removed.size());
                list += removed;
            }
            outbox.SendEventData({&player}, protocol::EvtUpdateAOIEntitys, list);
            list.clear();
            removed.clear();
        }
        bytes = 0;
    };
    for (const std::uint32_t slot : goneSlots) {
        // An int32 is written sign-extended to 64 bits.
        const auto value = static_cast<std::uint64_t>(static_cast<std::int64_t>(grid.IdAt(slot)));
        const std::size_t size = CodedOutputStream::VarintSize64(value);
        if (bytes + PackedHeader + size > Budget) {
            flush();
        }
        appendVarint(removed, value);
        bytes += size;
    }
    bytes += goneSlots.empty() ? 0 : PackedHeader;
    for (const std::uint32_t slot : enteredSlots) {
        const std::string& data = Described(slot);
        const std::size_t size = 1 + CodedOutputStream::VarintSize64(data.size()) + data.size();
        if (bytes + size > Budget) {
            flush();
        }
        list.push_back(ListTag);
        appendVarint(list, data.size());
        list += data;
        bytes += size;
    }
    flush();
    // A creature that comes into view is told what it is doing now.
    for (const std::uint32_t slot : enteredSlots) {
        if (PlayerAt(slot)) {
            continue;
        }
        const Creature* creature = state.FindCreature(grid.IdAt(slot));
        if (creature && !creature->LastAction.empty()) {
            outbox.SendBytes(player.Session, protocol::AIActionMsg,
                             {reinterpret_cast<const std::uint8_t*>(creature->LastAction.data()),
                              creature->LastAction.size()});
        }
    }
}

const std::string& RoomArea::Described(std::uint32_t slot) {
    if (slot >= described.size()) {
        described.resize(slot + 1);
    }
    DescribedEntity& entry = described[slot];
    if (entry.Pass != pass) {
        entry.Pass = pass;
        entry.Bytes.clear();
        if (const RoomPlayer* other = PlayerAt(slot)) {
            Describe(*other).SerializeToString(&entry.Bytes);
        } else if (const Creature* creature = state.FindCreature(grid.IdAt(slot))) {
            Describe(*creature).SerializeToString(&entry.Bytes);
        }
    }
    return entry.Bytes;
}

}  // namespace sw
