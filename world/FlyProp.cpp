#include "world/FlyProp.h"

#include "audio/ParticleEffect.h"
#include "config/Global.h"
#include "config/PropCfgExt.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/TerrainComponent.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace sw {

FlyProp* FlyProp::Throw(GameScene& gs, glm::vec3 attackerPos, const protocol::OpAttackResp& resp) {
    const pbcfg::PropCfg* propCfg = Global::Instance().PropConfig.GetCfg(resp.prop());
    auto prefab = propCfg ? PropCfgExt::GetFlyPropPrefab(*propCfg, gs.GetEngine().GetResources()) : nullptr;
    if (!prefab) {
        Log::Error("找不到" + std::to_string(resp.prop()) + "的飞行道具");
        return nullptr;
    }
    glm::vec3 direction{resp.direction().x(), 0.0f, resp.direction().y()};
    GameObject* object = gs.GetWorld().Instantiate(prefab);
    FlyProp* fp = object ? object->GetComponent<FlyProp>() : nullptr;
    if (!fp) {
        Log::Error("thrown template " + PropCfgExt::FlyPropFolder + propCfg->resname() + " has no FlyProp");
        if (object) gs.GetWorld().Destroy(object);
        return nullptr;
    }
    object->GetTransform().SetPosition(attackerPos + direction);
    fp->Init(resp.flypropid(), direction, *propCfg, gs);
    gs.FlyPropMng().Add(*fp);
    return fp;
}

FlyProp* FlyProp::Init(int flyPropID, glm::vec3 direction, const pbcfg::PropCfg& propCfg, GameScene& gs) {
    id = flyPropID;
    cfg = &propCfg;
    world = Handle<GameScene>(gs);
    direction.y = 0.0f;
    // A throw without a direction (a zero vector from the server) keeps the object's facing.
    glm::vec3 forward = GetTransform().Forward();
    if (glm::dot(direction, direction) > 1e-12f)
        drt = glm::normalize(direction);
    else if (glm::dot(glm::vec2(forward.x, forward.z), glm::vec2(forward.x, forward.z)) > 1e-12f)
        drt = glm::normalize(glm::vec3(forward.x, 0.0f, forward.z));
    GetTransform().LookAt(GetTransform().Position() + drt);
    return this;
}

void FlyProp::Update() {
    // Until Init has run there is no speed to fly at, so the prop stays put.
    if (!cfg) return;
    Transform& t = GetTransform();
    glm::vec3 from = t.Position();
    glm::vec3 step = drt * static_cast<float>(GetTime().DeltaTime()) * cfg->flyspeed();
    // The height follows the ground where the prop was before this step.
    t.SetPosition({from.x + step.x, GroundHeight(from.x, from.z) + offsetHeight, from.z + step.z});
}

float FlyProp::GroundHeight(float x, float z) const {
    // Looked up on first use and then reused; while no terrain is found, each call searches again.
    if (!terrain) terrain = Handle<TerrainComponent>(FindObjectOfType<TerrainComponent>());
    return terrain ? terrain->SampleHeight(x, z) : 0.0f;
}

void FlyProp::PlayEffect(GameObject& effect) {
    // Through the effect's ParticleEffect: it starts the sounds too and removes a non-looping
    // effect once its particles are done. A template without one only has particles to start.
    if (auto* played = effect.GetComponent<ParticleEffect>()) {
        played->Play();
        return;
    }
    Log::Error("effect '" + effect.GetName() + "' has no ParticleEffect: its sounds do not play and it stays");
    if (auto* particles = effect.GetComponentInChildren<ParticleSystem>()) particles->Play();
}

void FlyProp::Destroy(int /*target*/) {
    auto prefab = cfg ? PropCfgExt::GetDestroyEffectPrefab(*cfg, GetEngine().GetResources()) : nullptr;
    if (prefab)
        if (GameObject* effect = Instantiate(prefab, GetTransform().Position(), glm::quat(1, 0, 0, 0))) PlayEffect(*effect);
    // Qualified because FlyProp::Destroy(int) hides the inherited Destroy. The object goes even
    // when no effect could be made.
    Component::Destroy(&GetGameObject());
}

}  // namespace sw
