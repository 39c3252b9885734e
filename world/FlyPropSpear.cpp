#include "world/FlyPropSpear.h"

#include "config/PropCfgExt.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "world/BaseEntity.h"
#include "world/EntityManager.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"

namespace sw {

void FlyPropSpear::Destroy(int target) {
    auto prefab = cfg ? PropCfgExt::GetDestroyEffectPrefab(*cfg, GetEngine().GetResources()) : nullptr;
    const Transform& t = GetTransform();
    glm::vec3 euler = t.EulerAngles();
    glm::vec3 position = t.Position();
    GameObject* effect = nullptr;
    if (prefab && target != 0) {
        GameScene* scene = GameScene::Live(world);
        BaseEntity* entity = scene ? scene->EntityMng().Get(target) : nullptr;
        auto* mesh = entity ? entity->GetGameObject().GetComponentInChildren<SkinnedMeshRenderer>() : nullptr;
        // The snapshot is already in world space (scale and placement applied), so a picked
        // vertex is the point to stick to as it is.
        std::vector<glm::vec3> vertices = mesh ? mesh->SnapshotVertices() : std::vector<glm::vec3>{};
        if (entity && !vertices.empty()) {
            glm::vec3 point = vertices[static_cast<std::size_t>(Random::Range(0, static_cast<int>(vertices.size())))];
            effect = Instantiate(prefab, point, Transform::FromEuler({euler.x + 50.0f, euler.y, euler.z}),
                                 &entity->GetGameObject());
        }
    } else if (prefab) {
        effect = Instantiate(prefab, {position.x, GroundHeight(position.x, position.z), position.z},
                             Transform::FromEuler({euler.x + 45.0f, euler.y, euler.z}));
    }
    Component::Destroy(&GetGameObject());
    if (!effect) return;
    PlayEffect(*effect);
    if (GameScene* scene = GameScene::Live(world)) scene->FlyPropMng().AddEffect(*effect, target);
    Component::Destroy(effect, EffectLifetime);
}

}  // namespace sw
