#include "frontend/RoomItem.h"

#include "config/Global.h"
#include "frontend/Lobby.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/UISound.h"

namespace sw {

std::string RoomItem::RoomText(std::string_view typeName, int id) {
    return std::string(typeName) + " " + std::to_string(id) + "区";
}

RoomItem& RoomItem::Init(const roommsg::LobbyRoom& data, Lobby& lb) {
    lobby = Handle<Lobby>(&lb);
    itemBtn = GetComponent<Button>();
    roomData = data;
    // The look-up logs a missing game type; the entry is still listed (by the type's number),
    // so one unknown type does not hide the rooms after it.
    cfgData = Global::Instance().RoomConfig.GetCfg(data.type());
    const std::string typeName = cfgData ? cfgData->name() : std::to_string(static_cast<int>(data.type()));
    if (roomNameText) roomNameText->Value = RoomText(typeName, data.id());
    if (itemBtn && !listening) {
        listening = true;
        itemBtn->OnClick.AddListener([self = Handle<RoomItem>(this)] {
            if (self) self->IntoRoomRequestEvent();
        });
    }
    return *this;
}

std::string RoomItem::RoomName() const { return cfgData ? cfgData->name() : std::string(); }

void RoomItem::IntoRoomRequestEvent() {
    UISound::Play(ESound::Click);
    ButtonDisable();
    if (lobby) lobby->IntoRoom(*this, roomData.id());
}

void RoomItem::ButtonEnable() {
    if (itemBtn) itemBtn->Interactable = true;
}

void RoomItem::ButtonDisable() {
    if (itemBtn) itemBtn->Interactable = false;
}

}  // namespace sw
