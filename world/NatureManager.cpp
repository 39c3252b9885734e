#include "world/NatureManager.h"

#include "config/Global.h"
#include "config/ResManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/world/TerrainComponent.h"
#include "world/BaseEntity.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"

namespace sw {

NatureManager::NatureManager(const std::vector<BaseRes*>& res, GameScene& gs) : world(gs) {
    for (BaseRes* one : res) {
        if (!one) continue;
        // The first resource with an id keeps it; later ones stay in the scene but cannot be
        // reached through this registry.
        if (resDict.contains(one->ResID)) {
            Log::Info("exist resid " + std::to_string(one->ResID));
            continue;
        }
        resDict[one->ResID] = Handle<BaseRes>(one);
    }
}

BaseRes* NatureManager::GetRes(int id) const {
    auto found = resDict.find(id);
    return found == resDict.end() ? nullptr : found->second.Get();
}

void NatureManager::Update() {
    // From the last item to the first, so removing an item keeps the walk valid; items that
    // become ready in the same frame are therefore created newest first.
    for (std::size_t i = waitingSpawnList.size(); i-- > 0;) {
        if (world.EntityMng().Exist(waitingSpawnList[i].Res.fromentityid())) continue;
        SpawnItem item = std::move(waitingSpawnList[i]);
        // Removed before spawning, so an item whose template is missing is not tried again each
        // frame.
        waitingSpawnList.erase(waitingSpawnList.begin() + static_cast<std::ptrdiff_t>(i));
        SpawnRes(item.Res, item.Rotation);
    }
}

void NatureManager::ResEmpty(int rID) {
    BaseRes* res = GetRes(rID);
    if (!res) return;
    if (res->IsDynamic) {
        // A dynamic resource gives up its id for good, while a static one stays registered and
        // inactive, so SpawnNewStaticRes can find it.
        resDict.erase(rID);
        world.Destroy(&res->GetGameObject());
        return;
    }
    ResEmptyEffect(*res);
    res->GetGameObject().SetActive(false);
}

void NatureManager::ResEmptyEffect(BaseRes& res) {
    if (res.ResType != pbcomm::Wood) return;
    auto filed = resEmptyEffectDict.find(res.ResID);
    // A repeated empty report must not stack a second effect on the same spot.
    if (filed != resEmptyEffectDict.end() && filed->second) return;
    auto prefab = Global::GetEffectPrefab("wood", world.GetEngine().GetResources());
    if (!prefab) return;
    GameObject* effect = world.Instantiate(prefab, res.GetTransform().Position(), prefab->Root().Rotation);
    if (effect) resEmptyEffectDict[res.ResID] = effect->GetHandle();
}

void NatureManager::SpawnNewStaticRes(int rID) {
    if (BaseRes* res = GetRes(rID)) res->GetGameObject().SetActive(true);
    // Done even when the resource itself is not found, so the mark does not outlive the report.
    auto filed = resEmptyEffectDict.find(rID);
    if (filed == resEmptyEffectDict.end()) return;
    if (GameObject* effect = filed->second.Get()) world.Destroy(effect);
    resEmptyEffectDict.erase(filed);
}

void NatureManager::AddRes(const protocol::NatureResDynamic& resp) {
    if (GetRes(resp.id())) return;
    if (resp.fromentityid() > 0)
        if (BaseEntity* source = world.EntityMng().Get(resp.fromentityid())) {
            // The rotation is taken now, since the source entity will be gone when Update spawns
            // the item.
            waitingSpawnList.push_back({resp, source->GetTransform().Rotation()});
            return;
        }
    SpawnRes(resp, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void NatureManager::SpawnRes(const protocol::NatureResDynamic& resp, glm::quat rotation) {
    auto prefab = ResManager::GetNatureResPrefab(resp.resname(), world.GetEngine().GetResources());
    if (!prefab) return;
    if (GetRes(resp.id())) return;
    float ground = 0.0f;
    if (const auto* terrain = TerrainComponent::Find(world.GetWorld()))
        ground = terrain->SampleHeight(resp.pos().x(), resp.pos().y());
    GameObject* object = world.Instantiate(prefab, {resp.pos().x(), ground, resp.pos().y()}, rotation);
    if (!object) return;
    BaseRes* res = object->GetComponent<BaseRes>();
    if (!res) res = &object->AddComponent<BaseRes>();
    res->Init(resp);
    resDict[resp.id()] = Handle<BaseRes>(res);
}

}  // namespace sw
