// The lobby's screen: the player panel along the top, the room list below it, and the restart
// and mail panels over the middle. Room entries and mail lines are made here too, as copies of
// the templates the layout holds.
#pragma once

namespace sw {

class Engine;
class GameObject;
class RoomItem;
class Text;
class UIMailItem;

class LobbyLayout {
public:
    static void BuildLobby(Engine& engine);
    // A new room entry under `content`, shaped like the scene's room entry template.
    static RoomItem& BuildRoomItem(GameObject& content);
    // A new mail line under `content` carrying the template's text and look.
    static UIMailItem& BuildMailItem(GameObject& content, const Text& itemTemplate);
};

}  // namespace sw
