#include "world/EntityManager.h"

#include "world/BaseEntity.h"
#include "world/Role.h"

namespace sw {

void EntityManager::Add(BaseEntity& e) {
    auto found = entityDict.find(e.ID);
    // A stale entry (its object destroyed without a Remove) does not block the new entity.
    if (found != entityDict.end() && found->second) return;
    entityDict[e.ID] = Handle<BaseEntity>(e);
}

BaseEntity* EntityManager::Get(int id) const {
    auto found = entityDict.find(id);
    return found == entityDict.end() ? nullptr : found->second.Get();
}

void EntityManager::Remove(int id, float delay) {
    auto found = entityDict.find(id);
    if (found == entityDict.end()) return;
    BaseEntity* entity = found->second.Get();
    entityDict.erase(found);
    if (!entity) return;
    double wait = delay;
    if (entity->IsDead && dynamic_cast<Role*>(entity)) wait = DeadRoleGrace;
    entity->Destroy(&entity->GetGameObject(), wait);
}

}  // namespace sw
