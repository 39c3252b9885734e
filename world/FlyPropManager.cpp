#include "world/FlyPropManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace sw {

void FlyPropManager::Add(int id, GameObject& prop) {
    auto found = flyProps.find(id);
    if (found != flyProps.end() && found->second) return;
    flyProps[id] = prop.GetHandle();
}

void FlyPropManager::Remove(int id) {
    auto found = flyProps.find(id);
    if (found == flyProps.end()) return;
    if (GameObject* prop = found->second.Get()) prop->GetWorld().Destroy(prop);
    flyProps.erase(found);
}

bool FlyPropManager::Exist(int id) const {
    auto found = flyProps.find(id);
    return found != flyProps.end() && found->second;
}

}  // namespace sw
