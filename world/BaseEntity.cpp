#include "world/BaseEntity.h"

#include "Protocol.pb.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "platform/world/TerrainComponent.h"
#include "world/GameScene.h"

namespace sw {

void BaseEntity::Configure(const nlohmann::json& settings) {
    heightOffset = settings.value("heightOffset", heightOffset);
    uiTopHeight = settings.value("uiTopHeight", uiTopHeight);
}

BaseEntity* BaseEntity::Init(GameScene& /*world*/, const protocol::EntityData& /*data*/) { return this; }

void BaseEntity::FlashHit() {
    const double now = GetTime().TimeSinceStart();
    for (SkinnedMeshRenderer* mesh : GetGameObject().GetComponentsInChildren<SkinnedMeshRenderer>()) mesh->Flash(now);
}

void BaseEntity::Dead() {
    Log::Info("base dead");
    if (GameObject* top = uiTop.Get()) Destroy(top);
}

BaseEntity* BaseEntity::Init(GameScene& scene, int id, const std::string& name) {
    ID = id;
    EntityName = name;
    SceneEvents::Announce(scene.Events.EntityAdded, *this, name);
    return this;
}

glm::vec3 BaseEntity::GetTerrainPosition(glm::vec3 position) const {
    if (!terrain) terrain = Handle<TerrainComponent>(TerrainComponent::Find(GetWorld()));
    // Without a terrain in the scene the ground is the plane y = 0.
    float ground = terrain ? terrain->SampleHeight(position.x, position.z) : 0.0f;
    return {position.x, ground + heightOffset, position.z};
}

void BaseEntity::OnDestroy() {
    if (GameObject* top = uiTop.Get()) Destroy(top);
}

}  // namespace sw
