#include "server/Lobby.h"

#include "server/AccountStore.h"
#include "server/GameServer.h"
#include "server/PlayerRules.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/Session.h"

namespace sw {

Lobby::Lobby(GameServer& server, LiveRecords& records, const ServerTables& tables,
             const std::vector<RoomSetting>& roomSettings, int restartGemCost)
    : records(records), tables(tables), restartGemCost(restartGemCost) {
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
        // Counts players who are inside; places held by Entering are not part of it.
        entry->set_rolecount(static_cast<std::int32_t>(room.Players.size()));
        entry->set_type(room.Type);
    }
    return info;
}

// The pointer stays good for the lobby's lifetime: rooms are added only in the constructor, and a
// std::map does not move its elements.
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
    // Checked and written once no other write of the record is under way, against the record as
    // it is then; the entry's change reaches the live record only once it is durable.
    records.Write(&session, {session.State.Player->Id},
                  [this, self = session.shared_from_this(), request]() -> std::optional<LiveRecords::Plan> {
                      return PlanEntry(*self, request);
                  });
}

std::optional<LiveRecords::Plan> Lobby::PlanEntry(Session& session, const roommsg::IntoRoomRequest& request) {
    if (!session.IsOpen() || !session.State.Player) {
        return std::nullopt;
    }
    const std::shared_ptr<PlayerRecord> live = session.State.Player;
    const std::int32_t roomId = request.roomid();
    const auto type = request.intotype();
    if (type != roommsg::Normal && type != roommsg::Restart) {
        Refuse(session, roommsg::IntoRoomFailed, roomId, "entry type not offered");
        return std::nullopt;
    }
    Room* room = FindRoom(roomId);
    if (!room) {
        Refuse(session, roommsg::IntoRoomFailed, roomId, "no such room");
        return std::nullopt;
    }
    // The room a player belongs to holds it, when this server serves that room. One whose room
    // is another shard's (or went with a shard that died) may enter a room here: discovery sent
    // it to this shard, and no room here is its own.
    if (live->SpaceID != 0 && live->SpaceID != room->ID && FindRoom(live->SpaceID)) {
        Refuse(session, roommsg::NotBelongRoom, roomId, "belongs to room " + std::to_string(live->SpaceID));
        return std::nullopt;
    }
    const bool alreadyInside = session.State.RoomID == room->ID;
    if (room->IsFull() && !alreadyInside) {
        Refuse(session, roommsg::IntoRoomFailed, roomId, "room full");
        return std::nullopt;
    }
    const bool restart = type == roommsg::Restart;
    const int cost = RestartCost(*room);
    if (restart && live->Gem < cost) {
        Refuse(session, roommsg::NotEnoughGem, roomId, "not enough gems for a restart");
        return std::nullopt;
    }
    if (!restart && live->CurBlood <= 0) {
        Refuse(session, roommsg::IntoRoomFailed, roomId, "dead, only a restart enters");
        return std::nullopt;
    }
    // What entry changes, and nothing else: the room binding and, for a restart, the gems and
    // the new start. The same change goes to the stored row now and to the live record once
    // the row is durable, so whatever else changed the live record meanwhile stays.
    const auto change = [this, restart, roomId, cost](PlayerRecord& record) {
        if (restart) {
            record.Gem -= cost;
            PlayerRules::StartOver(record, tables);
        }
        record.SpaceID = roomId;
    };
    PlayerRecord stored = *live;
    change(stored);
    // The place is held while the record is saved, so entries of other connections meanwhile
    // cannot fill the room past its size.
    ++room->Entering;
    LiveRecords::Plan plan;
    plan.Work = [stored = std::move(stored)](AccountStore& store) { return store.SavePlayer(stored); };
    plan.Done = [this, self = session.shared_from_this(), live, change, roomId, restart](bool saved) {
        if (saved) {
            change(*live);  // durable: the record says where it belongs, open connection or not
        }
        Entered(*self, roomId, restart, saved);
    };
    return plan;
}

void Lobby::Entered(Session& session, std::int32_t roomId, bool restart, bool saved) {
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

int Lobby::RestartCost(const Room& room) const {
    const pbcfg::RoomCfg* type = tables.RoomType(room.Type);
    return type && type->restartgem() > 0 ? type->restartgem() : restartGemCost;
}

// Not to be called from inside a listener: the vector is being walked then, and push_back may move
// its elements.
void Lobby::AddEnterListener(RoomListener listener) {
    enterListeners.push_back(std::move(listener));
}

void Lobby::AddLeaveListener(RoomListener listener) {
    leaveListeners.push_back(std::move(listener));
}

// Calling it again is harmless, because RoomID is 0 after the first time. Listeners run while the
// session still has its room and entity id, so a listener must not call Leave for the same
// session: it would start over without end.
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
