// One entry of the lobby's room list: shows the room's game-type name and number, and asks the
// lobby to enter the room when pressed.
#pragma once

#include "PbCfg.pb.h"
#include "RoomMsg.pb.h"
#include "platform/core/Component.h"

#include <string>

namespace sw {

class Lobby;
class Button;
class Text;

class RoomItem : public Component {
public:
    // The entry's text: the game type's name, a blank, the room number and "区".
    static std::string RoomText(std::string_view typeName, int id);

    // Shows `data` and remembers the lobby. A game type without a room configuration (the
    // look-up logs it) shows the type's number in place of its name.
    RoomItem& Init(const roommsg::LobbyRoom& data, Lobby& lb);
    void IntoRoomRequestEvent();
    void ButtonEnable();
    void ButtonDisable();

    // The configured name of the room's game type; empty without a configuration.
    std::string RoomName() const;
    const roommsg::LobbyRoom& RoomData() const { return roomData; }
    const pbcfg::RoomCfg* CfgData() const { return cfgData; }

    Handle<Text> roomNameText;

private:
    Handle<Lobby> lobby;
    Handle<Button> itemBtn;
    roommsg::LobbyRoom roomData;
    const pbcfg::RoomCfg* cfgData = nullptr;
    bool listening = false;
};

}  // namespace sw
