#include "frontend/Lobby.h"

#include "config/EnumName.h"
#include "config/Global.h"
#include "frontend/FrontendScenes.h"
#include "frontend/Loading.h"
#include "frontend/LobbyLayout.h"
#include "frontend/RoomItem.h"
#include "frontend/TextLength.h"
#include "frontend/UIRelivePanel.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/MsgBoxManager.h"
#include "screens/UISound.h"

#include <atomic>
#include <algorithm>

namespace sw {

namespace {

constexpr Color LiveColor{0, 1, 0, 1};
constexpr Color DeadColor{1, 0, 0, 1};

}  // namespace

std::vector<roommsg::LobbyRoom> Lobby::SortedRooms(const roommsg::LobbyInfo& info) {
    std::vector<roommsg::LobbyRoom> rooms(info.rooms().begin(), info.rooms().end());
    // The sort is stable, so rooms with equal IDs would keep the order in which the server sent
    // them.
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const roommsg::LobbyRoom& a, const roommsg::LobbyRoom& b) { return a.id() < b.id(); });
    return rooms;
}

void Lobby::Start() {
    Handle<Lobby> self(this);
    HubLink::Listen(protocol::IntoRoom, [self](const Package& pkg) {
        if (self) self->IntoRoomSuccess(pkg);
    });
    HubLink::Listen(protocol::ReqRoomInfos, [self](const Package& pkg) {
        if (self) self->SetRoomInfoPanel(pkg);
    });
    RequestRoomInfos();
    SetPlayerInfos();
    // The notices are never cleared by the client, so the panel opens at every visit while any remain.
    if (const RoleInfoData* player = HubLink::Player(); player && !player->TransactionMsgs.empty()) {
        OnClickShowMailPanel();
    }
}

// Buttons the layout left unset are skipped. Each call adds further listeners, so calling it twice
// would run every click handler twice.
void Lobby::Bind() {
    Handle<Lobby> self(this);
    if (reliveBtn) {
        reliveBtn->OnClick.AddListener([self] {
            if (self) self->OnClickRelive();
        });
    }
    if (mailBtn) {
        mailBtn->OnClick.AddListener([self] {
            if (self) self->OnClickShowMailPanel();
        });
    }
}

void Lobby::OnDestroy() {
    HubLink::Unlisten(protocol::IntoRoom);
    HubLink::Unlisten(protocol::ReqRoomInfos);
}

void Lobby::RequestRoomInfos() { HubLink::SendEmpty(protocol::ReqRoomInfos); }

void Lobby::SetPlayerInfos() {
    const RoleInfoData* player = HubLink::Player();
    if (player == nullptr) return;
    if (gemCount) gemCount->Value = std::to_string(player->Gem());
    if (playerName) {
        // Names from the server are not trusted to fit: cut to the label, logged once per run.
        playerName->Value = CutForLabel(player->PlayerName(), MaxShownName);
        static std::atomic<bool> cutLogged = false;
        if (playerName->Value != player->PlayerName() && !cutLogged) {
            cutLogged = true;
            Log::Error("lobby: player name of " + std::to_string(player->PlayerName().size()) +
                       " bytes from the server shown cut to " + std::to_string(MaxShownName) + " characters");
        }
    }
    const bool alive = player->Health() != 0.0f;
    if (IsDead) {
        IsDead->Value = std::string(alive ? LIVE : DEAD);
        IsDead->Color = alive ? LiveColor : DeadColor;
    }
    if (reliveBtn) reliveBtn->Interactable = !alive;
}

void Lobby::SetInRoomName(std::string_view roomName) {
    if (inRoomName) inRoomName->Value = std::string(InRoomLabel) + std::string(roomName);
}

void Lobby::SetRoomInfoPanel(const Package& pkg) {
    roommsg::LobbyInfo info;
    // Merge throws on a payload that does not parse, before the pending list is touched, so the
    // entries on screen stay as they were.
    HubLink::Merge(pkg, info);
    // A reply replaces the list. Only the newest reply of a frame is built, once, after the
    // frame's updates, so a burst of replies never holds more than one list.
    pendingRooms = SortedRooms(info);
    roomListPending = true;
}

void Lobby::LateUpdate() {
    if (roomListPending) BuildRoomList();
}

void Lobby::BuildRoomList() {
    roomListPending = false;
    for (const auto& old : roomItems)
        if (old) GetWorld().DestroyImmediate(&old->GetGameObject());
    roomItems.clear();
    const RoleInfoData* player = HubLink::Player();
    int roomId = player ? player->RoomID() : 0;
    // A room this server does not list is another server's (or went with one): the server lets
    // such a player into any of its rooms, so none is shut.
    if (std::none_of(pendingRooms.begin(), pendingRooms.end(),
                     [roomId](const roommsg::LobbyRoom& room) { return room.id() == roomId; }))
        roomId = 0;
    for (const roommsg::LobbyRoom& room : pendingRooms) {
        Log::Info("room " + std::to_string(room.id()) + " game type " + EnumName(room.type()));
        if (!roomContent) break;
        RoomItem& item = LobbyLayout::BuildRoomItem(*roomContent).Init(room, *this);
        item.GetGameObject().SetName("Room" + std::to_string(room.id()));
        roomItems.emplace_back(&item);
        if (roomId != 0) {
            // A player who belongs to a room can only go back into it.
            if (room.id() == roomId) {
                SetInRoomName(item.RoomName());
            } else {
                item.ButtonDisable();
            }
        } else {
            SetInRoomName("");
        }
    }
    pendingRooms.clear();
    if (roomItemPrefab) roomItemPrefab->SetActive(false);
}

std::vector<RoomItem*> Lobby::RoomItems() const {
    std::vector<RoomItem*> out;
    for (const auto& item : roomItems)
        if (item) out.push_back(item.Get());
    return out;
}

// Decides by the status label's text, not by the health value, so SetPlayerInfos has to run first.
// Without the label the player is treated as dead. A dead player sends no request here: the
// entry's button is enabled again and the restart panel opens for the chosen room.
void Lobby::IntoRoom(RoomItem& rItem, int id) {
    if (IsDead && IsDead->Value == LIVE) {
        IntoRoomRequest(roommsg::Normal, id);
        return;
    }
    rItem.ButtonEnable();
    if (relivePanel) relivePanel->Show(id);
}

void Lobby::IntoRoomRequest(roommsg::EIntoRoomType type, int id) {
    curIntoType = type;
    curRoomId = id;
    roommsg::IntoRoomRequest request;
    request.set_roomid(id);
    request.set_intotype(type);
    HubLink::Send(protocol::IntoRoom, request);
}

void Lobby::IntoRoomSuccess(const Package& pkg) {
    roommsg::IntoRoomResponse response;
    HubLink::Merge(pkg, response);
    // A refused restart says why: the player pressed 重新开始 and would otherwise see nothing
    // happen. Other refusals stay silent, as the entry always was: the list already shows the
    // room a player belongs to, and a full room leaves the button to try again.
    if (response.errorcode() == roommsg::NotEnoughGem && curIntoType == roommsg::Restart) {
        const int cost = relivePanel ? relivePanel->RestartCost() : 0;
        MsgBoxManager::RedNotice(cost > 0 ? "宝石不足,重新开始需要 " + std::to_string(cost) + " 宝石" : "宝石不足,无法重新开始");
    }
    if (response.errorcode() != roommsg::NonErr) return;
    Client* hub = Client::Instance();
    if (hub == nullptr) return;
    if (curIntoType == roommsg::Restart) {
        if (RoleInfoData* player = hub->PlayerData()) player->Reset();
    }
    hub->SetLocalRole(response.idinroom());
    hub->SetRoom(curRoomId);
    Global::SetCurGameType(response.gametype());
    Loading::LoadScene(GetEngine(), std::string(FrontendScenes::IslandName));
}

void Lobby::OnClickShowMailPanel() {
    UISound::Play(ESound::Click);
    if (mailPanel) mailPanel->SetActive(true);
}

void Lobby::HideAllRight() {
    for (const auto& panel : rightPanelList)
        if (panel) panel->SetActive(false);
}

void Lobby::OnClickRelive() {
    const RoleInfoData* player = HubLink::Player();
    if (player == nullptr || player->RoomID() == 0 || !relivePanel) return;
    relivePanel->Show(player->RoomID());
}

}  // namespace sw
