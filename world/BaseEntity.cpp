/*
 * Gives an entity its overhead label and its place on the ground. The Init taking an id and a name
 * creates the label and keeps a handle to it; Dead destroys it, and OnDestroy does so for an
 * entity that goes without dying. The terrain is looked up when first needed and kept.
 */
#include "world/BaseEntity.h"

#include "Protocol.pb.h"
#include "config/Global.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/TerrainComponent.h"
#include "ui/UIRoleTop.h"

namespace sw {

void BaseEntity::Configure(const nlohmann::json& settings) {
    heightOffset = settings.value("heightOffset", heightOffset);
    uiTopHeight = settings.value("uiTopHeight", uiTopHeight);
}

BaseEntity* BaseEntity::Init(GameScene& /*world*/, const protocol::EntityData& /*data*/) { return this; }

void BaseEntity::Dead() {
    Log::Info("base dead");
    if (UIRoleTop* top = uiTop.Get()) Destroy(&top->GetGameObject());
}

BaseEntity* BaseEntity::Init(int id, const std::string& name) {
    ID = id;
    EntityName = name;
    CreateUITop(name);
    return this;
}

// With ground at 3 and a heightOffset of 0.5, (10, 99, 20) becomes (10, 3.5, 20).
glm::vec3 BaseEntity::GetTerrainPosition(glm::vec3 position) const {
    if (!terrain) terrain = Handle<TerrainComponent>(FindObjectOfType<TerrainComponent>());
    // Without a terrain in the scene the ground is the plane y = 0.
    float ground = terrain ? terrain->SampleHeight(position.x, position.z) : 0.0f;
    return {position.x, ground + heightOffset, position.z};
}

void BaseEntity::CreateUITop(const std::string& name) {
    auto prefab = Global::GetUITopPrefab(GetEngine().GetResources());
    // Without the prefab the entity carries on with no label.
    if (!prefab) return;
    GameObject* object = Instantiate(prefab, GetTransform().Position(), glm::quat(1, 0, 0, 0));
    UIRoleTop* top = object ? object->GetComponentInChildren<UIRoleTop>(true) : nullptr;
    if (!top) {
        Log::Error("UI/UITop has no UIRoleTop");
        // An instance without the component would otherwise stay in the scene with no handle to
        // it.
        if (object) Destroy(object);
        return;
    }
    uiTop = Handle<UIRoleTop>(top);
    top->Init(*this, name, uiTopHeight);
}

void BaseEntity::OnDestroy() {
    if (UIRoleTop* top = uiTop.Get()) Destroy(&top->GetGameObject());
}

}  // namespace sw
