#include "frontend/UIRelivePanel.h"

#include "frontend/Lobby.h"
#include "platform/core/GameObject.h"
#include "screens/UISound.h"

namespace sw {

void UIRelivePanel::Show(int id) {
    UISound::Play(ESound::ShowMsgBox);
    curRoomID = id;
    GetGameObject().SetActive(true);
}

void UIRelivePanel::OnClickRestart() {
    if (lobby) lobby->IntoRoomRequest(roommsg::Restart, curRoomID);
}

void UIRelivePanel::OnClickClose() { GetGameObject().SetActive(false); }

}  // namespace sw
