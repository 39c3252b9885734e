// The lobby's restart panel, shown when a dead player picks a room: restart in that room, or
// close the panel.
#pragma once

#include "platform/core/Component.h"

namespace sw {

class Lobby;

class UIRelivePanel : public Component {
public:
    void Show(int id);
    void OnClickRestart();
    void OnClickClose();

    int CurRoomID() const { return curRoomID; }

    Handle<Lobby> lobby;

private:
    int curRoomID = 0;
};

}  // namespace sw
