// The lobby: the rooms of the server's settings, the room list (ReqRoomInfos) and room entry
// (IntoRoom, ExitRoom). A player who belongs to a room (RoleData.SpaceID) can enter only that
// room; a dead player enters only by a restart, which costs gems and starts the player over.
#pragma once

#include "server/LiveRecords.h"
#include "server/PlayerRecord.h"
#include "server/Room.h"
#include "server/ServerSettings.h"

#include "RoomMsg.pb.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sw {

class GameServer;
class ServerTables;
class Session;

class Lobby {
public:
    // Room logic hears of every player who enters a room (after the entry reply is queued)
    // and who leaves one (before the player is taken out). Network thread only.
    using RoomListener = std::function<void(Room&, Session&)>;

    // Registers its commands on `server`; every reference must outlive the lobby.
    Lobby(GameServer& server, LiveRecords& records, const ServerTables& tables,
          const std::vector<RoomSetting>& rooms, int restartGemCost);

    roommsg::LobbyInfo Info() const;
    // Once no other write of the player's record is under way: checks the request, saves the
    // record with the entry's change on the database worker and then answers (the reply is
    // sent once the record is durable), applies the change to the live record and tells the
    // enter listeners.
    void Enter(Session& session, const roommsg::IntoRoomRequest& request);
    // Takes the session out of its room, if it is in one; it still belongs to the room.
    void Leave(Session& session);

    Room* FindRoom(std::int32_t id);
    // Gems a restart in `room` costs: its room type's RestartGem, or the server's default when
    // the table gives none (the client shows the table's figure on its restart panel).
    int RestartCost(const Room& room) const;

    void AddEnterListener(RoomListener listener);
    void AddLeaveListener(RoomListener listener);

private:
    void Refuse(Session& session, roommsg::ERoomErr error, std::int32_t roomId, const std::string& why);
    // The checks and the write of an entry, planned when the record is free.
    std::optional<LiveRecords::Plan> PlanEntry(Session& session, const roommsg::IntoRoomRequest& request);
    // The second half of Enter, on the network thread once the save has finished.
    void Entered(Session& session, std::int32_t roomId, bool restart, bool saved);

    LiveRecords& records;
    const ServerTables& tables;
    int restartGemCost;
    std::map<std::int32_t, Room> rooms;  // by id: the list goes out sorted
    std::vector<RoomListener> enterListeners;
    std::vector<RoomListener> leaveListeners;
};

}  // namespace sw
