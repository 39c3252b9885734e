// One room of the lobby: its settings, who is in it, and the entity ids it hands out. An id is
// never handed out twice while the server runs, so IDInRoom is unique within the room.
#pragma once

#include "pbcomm.pb.h"

#include <cstdint>
#include <set>

namespace sw {

class Room {
public:
    Room(std::int32_t id, pbcomm::EGameType type, int maxPlayers)
        : ID(id), Type(type), MaxPlayers(maxPlayers) {}

    std::int32_t AllocateEntityId() { return nextEntityId++; }
    // Counts the places held for entries whose save is still running.
    bool IsFull() const { return static_cast<int>(Players.size()) + Entering >= MaxPlayers; }

    const std::int32_t ID;
    const pbcomm::EGameType Type;
    const int MaxPlayers;
    std::set<std::uint64_t> Players;  // session ids
    int Entering = 0;                 // entries accepted, waiting for their record to be saved

private:
    std::int32_t nextEntityId = 1;
};

}  // namespace sw
