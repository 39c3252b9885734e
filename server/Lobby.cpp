#include "server/Lobby.h"

#include "server/AccountStore.h"
#include "server/GameServer.h"
#include "server/PlayerRules.h"
#include "server/ServerLog.h"
#include "server/ServerTables.h"
#include "server/Session.h"

namespace sw {

Lobby::Lobby(GameServer& server, AccountStore& store, const ServerTables& tables,
             const std::vector<RoomSetting>& roomSettings, int restartGemCost)
    : store(store), tables(tables), restartGemCost(restartGemCost) {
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
                        if (!ParsePayload(protocol::IntoRoom, payload, request)) {
                            return;
                        }
                        const auto response = Enter(session, request);
                        session.Send(protocol::IntoRoom, response);
                        if (response.errorcode() == roommsg::NonErr) {
                            for (const auto& listener : enterListeners) {
                                listener(*FindRoom(session.State.RoomID), session);
                            }
                        }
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

roommsg::IntoRoomResponse Lobby::Enter(Session& session, const roommsg::IntoRoomRequest& request) {
    roommsg::IntoRoomResponse response;
    response.set_errorcode(roommsg::IntoRoomFailed);
    PlayerRecord& player = *session.State.Player;
    const auto refuse = [&](roommsg::ERoomErr error, const char* why) {
        response.set_errorcode(error);
        ServerLog::Info(player.Name + " may not enter room " + std::to_string(request.roomid()) + ": " + why);
        return response;
    };

    const auto type = request.intotype();
    if (type != roommsg::Normal && type != roommsg::Restart) {
        return refuse(roommsg::IntoRoomFailed, "entry type not offered");
    }
    Room* room = FindRoom(request.roomid());
    if (!room) {
        return refuse(roommsg::IntoRoomFailed, "no such room");
    }
    if (player.SpaceID != 0 && player.SpaceID != room->ID) {
        return refuse(roommsg::NotBelongRoom, ("belongs to room " + std::to_string(player.SpaceID)).c_str());
    }
    const bool alreadyInside = session.State.RoomID == room->ID;
    if (room->IsFull() && !alreadyInside) {
        return refuse(roommsg::IntoRoomFailed, "room full");
    }

    PlayerRecord updated = player;
    if (type == roommsg::Restart) {
        if (updated.Gem < restartGemCost) {
            return refuse(roommsg::NotEnoughGem, "not enough gems for a restart");
        }
        updated.Gem -= restartGemCost;
        PlayerRules::StartOver(updated, tables);
    } else if (updated.CurBlood <= 0) {
        return refuse(roommsg::IntoRoomFailed, "dead, only a restart enters");
    }
    updated.SpaceID = room->ID;
    if (!store.SavePlayer(updated)) {
        return refuse(roommsg::IntoRoomFailed, "the player record could not be saved");
    }
    player = std::move(updated);

    Leave(session);
    room->Players.insert(session.Id());
    session.State.RoomID = room->ID;
    session.State.IDInRoom = room->AllocateEntityId();
    session.State.Restarted = type == roommsg::Restart;

    response.set_errorcode(roommsg::NonErr);
    response.set_idinroom(session.State.IDInRoom);
    response.set_gametype(room->Type);
    ServerLog::Info(player.Name + " entered room " + std::to_string(room->ID) +
                    (type == roommsg::Restart ? " (restart)" : "") + " as entity " +
                    std::to_string(session.State.IDInRoom));
    return response;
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
