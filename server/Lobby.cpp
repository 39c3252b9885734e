#include "server/Lobby.h"

#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/PlayerRules.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/Session.h"

namespace sw {

Lobby::Lobby(GameServer& server, AccountWorker& accounts, const ServerTables& tables,
             const std::vector<RoomSetting>& roomSettings, int restartGemCost)
    : accounts(accounts), tables(tables), restartGemCost(restartGemCost) {
    for (const auto& setting : roomSettings) {
        rooms.try_emplace(setting.ID, setting.ID, setting.Type, setting.MaxPlayers);
    }
    server.Register(protocol::ReqRoomInfos, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t>) {
                        session.Send(protocol::ReqRoomInfos, Info());
                    });
    server.Register(protocol::IntoRoom, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        roommsg::IntoRoomRequest request;
                        if (!ParsePayload(session, protocol::IntoRoom, payload, request)) {
                            return;
                        }
                        Enter(session, request);
                    });
    server.Register(protocol::ExitRoom, EAccess::LoggedIn,
                    [this](Session& session, std::span<const std::uint8_t>) { Leave(session); });
    server.AddCloseListener([this](Session& session) { Leave(session); });
}

roommsg::LobbyInfo Lobby::Info() const {
    roommsg::LobbyInfo info;
    for (const auto& [id, room] : rooms) {
        auto* entry = info.add_rooms();
        entry->set_id(id);
        entry->set_rolecount(static_cast<std::int32_t>(room.Players.size()));
        entry->set_type(room.Type);
    }
    return info;
}

Room* Lobby::FindRoom(std::int32_t id) {
    const auto found = rooms.find(id);
    return found == rooms.end() ? nullptr : &found->second;
}

void Lobby::Refuse(Session& session, roommsg::ERoomErr error, std::int32_t roomId, const std::string& why) {
    ServerLog::Info(session.State.Player->Name + " may not enter room " + std::to_string(roomId) + ": " + why);
    roommsg::IntoRoomResponse response;
    response.set_errorcode(error);
    session.Send(protocol::IntoRoom, response);
}

void Lobby::Enter(Session& session, const roommsg::IntoRoomRequest& request) {
    const PlayerRecord& player = *session.State.Player;
    const std::int32_t roomId = request.roomid();
    const auto type = request.intotype();
    if (type != roommsg::Normal && type != roommsg::Restart) {
        return Refuse(session, roommsg::IntoRoomFailed, roomId, "entry type not offered");
    }
    Room* room = FindRoom(roomId);
    if (!room) {
        return Refuse(session, roommsg::IntoRoomFailed, roomId, "no such room");
    }
    if (player.SpaceID != 0 && player.SpaceID != room->ID) {
        return Refuse(session, roommsg::NotBelongRoom, roomId, "belongs to room " + std::to_string(player.SpaceID));
    }
    const bool alreadyInside = session.State.RoomID == room->ID;
    if (room->IsFull() && !alreadyInside) {
        return Refuse(session, roommsg::IntoRoomFailed, roomId, "room full");
    }

    PlayerRecord updated = player;
    if (type == roommsg::Restart) {
        if (updated.Gem < restartGemCost) {
            return Refuse(session, roommsg::NotEnoughGem, roomId, "not enough gems for a restart");
        }
        updated.Gem -= restartGemCost;
        PlayerRules::StartOver(updated, tables);
    } else if (updated.CurBlood <= 0) {
        return Refuse(session, roommsg::IntoRoomFailed, roomId, "dead, only a restart enters");
    }
    updated.SpaceID = room->ID;
    // The place is held while the record is saved, so entries of other connections meanwhile
    // cannot fill the room past its size.
    ++room->Entering;
    const bool restart = type == roommsg::Restart;
    accounts.ForSession(
        session, [updated](AccountStore& store) { return store.SavePlayer(updated); },
        [this, roomId, restart, updated](Session& entering, std::optional<bool> saved) mutable {
            Entered(entering, roomId, restart, std::move(updated), saved.value_or(false));
        });
}

void Lobby::Entered(Session& session, std::int32_t roomId, bool restart, PlayerRecord updated, bool saved) {
    Room* room = FindRoom(roomId);
    if (room) {
        --room->Entering;
    }
    if (!session.IsOpen() || !room) {
        return;  // closed while saving: the record says where it belongs, as after any lost connection
    }
    if (!saved) {
        return Refuse(session, roommsg::IntoRoomFailed, roomId, "the player record could not be saved");
    }
    session.State.Player = std::move(updated);

    Leave(session);
    room->Players.insert(session.Id());
    session.State.RoomID = room->ID;
    session.State.IDInRoom = room->AllocateEntityId();
    session.State.Restarted = restart;

    roommsg::IntoRoomResponse response;
    response.set_errorcode(roommsg::NonErr);
    response.set_idinroom(session.State.IDInRoom);
    response.set_gametype(room->Type);
    ServerLog::Info(session.State.Player->Name + " entered room " + std::to_string(room->ID) +
                    (restart ? " (restart)" : "") + " as entity " + std::to_string(session.State.IDInRoom));
    // A reply beyond the send limit closes the connection, and the close takes the player out
    // of the room again: then there is no entry to tell the room logic of.
    if (!session.Send(protocol::IntoRoom, response) || !session.IsOpen() || session.State.RoomID != roomId) {
        return;
    }
    for (const auto& listener : enterListeners) {
        if (!session.IsOpen() || session.State.RoomID != roomId) {
            break;  // an earlier listener closed the connection or moved the player
        }
        listener(*room, session);
    }
}

void Lobby::AddEnterListener(RoomListener listener) {
    enterListeners.push_back(std::move(listener));
}

void Lobby::AddLeaveListener(RoomListener listener) {
    leaveListeners.push_back(std::move(listener));
}

void Lobby::Leave(Session& session) {
    if (session.State.RoomID == 0) {
        return;
    }
    if (Room* room = FindRoom(session.State.RoomID)) {
        for (const auto& listener : leaveListeners) {
            listener(*room, session);
        }
        room->Players.erase(session.Id());
    }
    session.State.RoomID = 0;
    session.State.IDInRoom = 0;
}

}  // namespace sw
