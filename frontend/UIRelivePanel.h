// The lobby's restart panel, shown when a dead player picks a room: what a restart there
// costs (the room type's RestartGem) against the gems the player has; restart in that room, or
// close the panel.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <string>

namespace sw {

class Lobby;
class Text;

class UIRelivePanel : public Component {
public:
    void Show(int id);
    void OnClickRestart();
    void OnClickClose();

    int CurRoomID() const { return curRoomID; }
    // Gems a restart in the shown room costs, from the room table; 0 when the table gives none.
    int RestartCost() const;
    // "重新开始需要 5 宝石(现有 3)"; empty when the table gives no cost.
    static std::string CostText(int cost, int gems);

    Handle<Lobby> lobby;
    Handle<Text> costText;

private:
    int curRoomID = 0;
};

}  // namespace sw
