/*
 * Keeps flights findable by id, from the throw until the server ends them, and separately lists
 * the effects that spears leave behind. Both hold weak handles, so lookups must expect null even
 * for a filed id.
 */
#include "world/FlyPropManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "world/FlyProp.h"

#include <algorithm>

namespace sw {

void FlyPropManager::Add(FlyProp& fp) {
    auto found = propDict.find(fp.ID());
    if (found != propDict.end()) {
        Log::Error("已经存在FlyProp ID" + std::to_string(fp.ID()));
        FlyProp* replaced = found->second.Get();
        // Destroyed through the world rather than FlyProp::Destroy, so a replaced prop shows no
        // destroy effect. Adding the same prop twice merely files it again.
        if (replaced && replaced != &fp) replaced->GetWorld().Destroy(&replaced->GetGameObject());
        propDict.erase(found);
    }
    propDict[fp.ID()] = Handle<FlyProp>(fp);
}

void FlyPropManager::Remove(const protocol::FlyPropDestroy& resp) {
    auto found = propDict.find(resp.id());
    if (found == propDict.end()) return;
    // Unfiled first, so a Destroy that throws cannot leave the entry behind.
    Handle<FlyProp> prop = found->second;
    propDict.erase(found);
    // A virtual call, so a spear runs its own ending. If the object is already gone, dropping the
    // entry was all there was to do.
    if (FlyProp* fp = prop.Get()) fp->Destroy(resp.target());
}

bool FlyPropManager::Exist(int id) const { return Get(id) != nullptr; }

FlyProp* FlyPropManager::Get(int id) const {
    auto found = propDict.find(id);
    return found == propDict.end() ? nullptr : found->second.Get();
}

void FlyPropManager::AddEffect(GameObject& effect, int target) { effects.push_back({effect.GetHandle(), target}); }

std::vector<FlyPropManager::StuckEffect> FlyPropManager::Effects() const {
    // Pruning while reading is why effects is mutable. The caller gets a copy, unaffected by later
    // additions.
    std::erase_if(effects, [](const StuckEffect& e) { return !e.Effect || e.Effect->IsDestroyPending(); });
    return effects;
}

}  // namespace sw
