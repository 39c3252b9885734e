#include "hud/UIPropMakeResItem.h"

#include "hud/UIBagItem.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/RoleInfoData.h"

#include <string>

namespace sw {

void UIPropMakeResItem::Init(const pbcomm::PropItem& need) {
    if (icon) icon->Sprite = UIBagItem::IconOf(need.type(), GetEngine().GetResources());
    const Client* hub = Client::Instance();
    const RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    const bool has = player != nullptr && player->HasProp(need.type(), need.count());
    if (mask) mask->GetGameObject().SetActive(!has);
    if (countTxt) countTxt->Value = std::to_string(need.count());
}

bool UIPropMakeResItem::Lacking() const { return mask && mask->GetGameObject().ActiveSelf(); }

}  // namespace sw
