// Controller of the lobby scene: the player's name, gems and alive/dead status, the room list
// from the server, entry into a room (or, when dead, the restart panel) and the sold-goods
// notices of the mail panel. A successful entry goes through the loading scene to "Island".
#pragma once

#include "RoomMsg.pb.h"
#include "net/Package.h"
#include "platform/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace sw {

class RoomItem;
class Button;
class UIRelivePanel;
class Text;

class Lobby : public Component {
public:
    static constexpr std::string_view LIVE = "存活";
    static constexpr std::string_view DEAD = "死亡";
    static constexpr std::string_view InRoomLabel = "所在区域:";
    // Characters of the player's name the name label holds (names are 2..8 characters).
    static constexpr std::size_t MaxShownName = 10;

    // The rooms of a reply in list order: by ID, ascending.
    static std::vector<roommsg::LobbyRoom> SortedRooms(const roommsg::LobbyInfo& info);

    // Hooks the relive and mail buttons; the builder calls it once the fields are set.
    void Bind();
    void RequestRoomInfos();
    void SetRoomInfoPanel(const Package& pkg);
    void IntoRoom(RoomItem& rItem, int id);
    void IntoRoomRequest(roommsg::EIntoRoomType type, int id);
    void IntoRoomSuccess(const Package& pkg);
    void SetPlayerInfos();
    void SetInRoomName(std::string_view roomName);
    void OnClickShowMailPanel();
    void HideAllRight();
    // The relive button: offers the restart panel for the room the dead player belongs to.
    void OnClickRelive();

    roommsg::EIntoRoomType CurIntoType() const { return curIntoType; }
    // The entries of the newest room list reply, in list order.
    std::vector<RoomItem*> RoomItems() const;

    Handle<GameObject> roomContent;
    Handle<GameObject> roomItemPrefab;
    Handle<Text> playerName;
    Handle<Text> inRoomName;
    Handle<Text> IsDead;
    Handle<Text> gemCount;
    Handle<Button> reliveBtn;
    Handle<Button> mailBtn;
    Handle<UIRelivePanel> relivePanel;
    Handle<GameObject> mailPanel;
    std::vector<Handle<GameObject>> rightPanelList;

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // Replaces the entries with the rooms of the newest reply.
    void BuildRoomList();

    roommsg::EIntoRoomType curIntoType = roommsg::Normal;
    int curRoomId = 0;  // the room asked for last
    std::vector<Handle<RoomItem>> roomItems;
    std::vector<roommsg::LobbyRoom> pendingRooms;  // the newest reply, built after this frame's updates
    bool roomListPending = false;
};

}  // namespace sw
