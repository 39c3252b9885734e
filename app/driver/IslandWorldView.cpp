#include "app/driver/IslandWorldView.h"

#include "audio/ParticleEffect.h"
#include "config/EnumName.h"
#include "hud/UIRoleTop.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/world/Animator.h"
#include "platform/world/MeshRenderer.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/SkinnedMeshRenderer.h"
#include "world/AIEntity.h"
#include "world/BaseEntity.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/FlyProp.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/OperationComponent.h"
#include "world/Role.h"

#include <set>

namespace sw {

namespace {

// Reads a parameter only when the controller declares it (the animator logs unknown names).
bool ReadBool(const Animator& a, const char* name) {
    const auto& c = a.Controller();
    return c && c->FindParameter(name) && a.GetBool(name);
}

int ReadInt(const Animator& a, const char* name) {
    const auto& c = a.Controller();
    return c && c->FindParameter(name) ? a.GetInteger(name) : 0;
}

std::string MeshOf(const GameObject& object) {
    if (auto* skinned = object.GetComponentInChildren<SkinnedMeshRenderer>()) return skinned->MeshPath();
    if (auto* mesh = object.GetComponentInChildren<MeshRenderer>()) return mesh->MeshPath();
    return {};
}

WorldEntity Describe(const BaseEntity& e) {
    WorldEntity out;
    const Transform& t = e.GetTransform();
    out.Id = e.ID;
    out.Name = e.EntityName;
    out.ResName = e.ResName;
    out.Position = t.Position();
    out.Yaw = t.EulerAngles().y;
    out.Dead = e.IsDead;
    out.Form = "FormNone";
    if (const auto* role = dynamic_cast<const Role*>(&e)) {
        out.IsRole = true;
        out.Local = Client::Instance() && Client::Instance()->IsLocalRole(e.ID);
        out.Velocity = role->GetVelocity();
        out.Speed = role->GetSpeed();
        out.Form = EnumName(role->Form());
        out.HandProp = role->curHandProp.Prop;
        if (const GameObject* hand = role->curHandProp.Obj.Get()) out.HandObject = hand->GetName();
        if (const OperationComponent* ops = role->OpComp()) out.Queued = static_cast<int>(ops->QueuedCount());
    }
    if (const auto* creature = dynamic_cast<const AIEntity*>(&e)) out.Speed = creature->Speed();
    if (const auto* animator = e.GetComponent<Animator>()) {
        out.Anim.IsMove = ReadBool(*animator, "IsMove");
        out.Anim.IsRun = ReadBool(*animator, "IsRun");
        out.Anim.IsAttack = ReadBool(*animator, "IsAttack");
        out.Anim.IsAction = ReadBool(*animator, "IsAction");
        out.Anim.IsIdle = ReadBool(*animator, "IsIdle");
        out.Anim.ActionType = ReadInt(*animator, "ActionType");
        out.Anim.State = animator->CurrentStateName();
    }
    if (const UIRoleTop* top = UIRoleTop::Of(e)) {
        if (const Text* name = top->NameText()) {
            out.Label.Text = name->Value;
            out.Label.Color = {name->Color.R, name->Color.G, name->Color.B, name->Color.A};
        }
        if (const RectTransform* root = top->TopRoot(); root && top->IsOnScreen()) out.Label.Screen = root->ScreenPosition();
    }
    out.Mesh = MeshOf(e.GetGameObject());
    return out;
}

}  // namespace

GameScene* IslandWorldView::Scene() const {
    GameScene* scene = world.FindObjectOfType<GameScene>();
    return scene && scene->IsLive() ? scene : nullptr;
}

const WorldQuery* IslandWorldView::Current() const { return Scene() ? this : nullptr; }

std::optional<int> IslandWorldView::LocalRole() const {
    GameScene* scene = Scene();
    const Role* role = scene ? scene->LocalRole() : nullptr;
    if (!role) return std::nullopt;
    return role->ID;
}

int IslandWorldView::CurRes() const {
    GameScene* scene = Scene();
    const Role* role = scene ? scene->LocalRole() : nullptr;
    return role ? role->CurRes().ResID : 0;
}

std::optional<WorldCamera> IslandWorldView::Camera() const {
    GameScene* scene = Scene();
    if (!scene) return std::nullopt;
    const Transform& t = scene->GetTransform();
    glm::vec3 euler = t.EulerAngles();
    return WorldCamera{t.Position(), euler.x, euler.y};
}

std::vector<WorldEntity> IslandWorldView::Entities() const {
    std::vector<WorldEntity> out;
    if (GameScene* scene = Scene())
        for (const auto& [id, handle] : scene->EntityMng().Entities())
            if (const BaseEntity* e = handle.Get()) out.push_back(Describe(*e));
    return out;
}

std::vector<WorldResource> IslandWorldView::Resources() const {
    std::vector<WorldResource> out;
    if (GameScene* scene = Scene())
        for (const auto& [id, handle] : scene->NatureMng().Resources())
            if (const BaseRes* res = handle.Get()) {
                const GameObject& object = res->GetGameObject();
                out.push_back({id, EnumName(res->ResType), object.ActiveSelf(), res->IsDynamic,
                               object.GetTransform().Position(), object.GetName()});
            }
    return out;
}

std::vector<WorldWaiting> IslandWorldView::Waiting() const {
    std::vector<WorldWaiting> out;
    if (GameScene* scene = Scene())
        for (const SpawnItem& item : scene->NatureMng().Waiting()) out.push_back({item.Res.id(), item.Res.fromentityid()});
    return out;
}

std::vector<int> IslandWorldView::Lingering() const {
    std::vector<int> out;
    GameScene* scene = Scene();
    if (!scene) return out;
    std::set<const BaseEntity*> registered;
    for (const auto& [id, handle] : scene->EntityMng().Entities()) registered.insert(handle.Get());
    std::set<int> ids;
    for (const BaseEntity* e : world.FindObjectsOfType<BaseEntity>(true))
        if (!registered.contains(e) && !e->GetGameObject().IsDestroyPending()) ids.insert(e->ID);
    out.assign(ids.begin(), ids.end());
    return out;
}

std::vector<WorldFlyProp> IslandWorldView::FlyProps() const {
    std::vector<WorldFlyProp> out;
    if (GameScene* scene = Scene())
        for (const auto& [id, handle] : scene->FlyPropMng().Props())
            if (const FlyProp* prop = handle.Get())
                out.push_back({id, prop->Cfg() ? prop->Cfg()->type() : 0, prop->GetTransform().Position(), prop->Direction()});
    return out;
}

std::vector<WorldEffect> IslandWorldView::Effects() const {
    std::vector<WorldEffect> out;
    GameScene* scene = Scene();
    if (!scene) return out;
    std::set<const GameObject*> listed;
    const auto add = [&](const GameObject& effect) {
        if (effect.IsDestroyPending() || !listed.insert(&effect).second) return;
        std::optional<int> attachedTo;
        for (const GameObject* up = effect.GetParent(); up != nullptr && !attachedTo; up = up->GetParent())
            if (const auto* entity = up->GetComponent<BaseEntity>()) attachedTo = entity->ID;
        out.push_back({effect.GetName(), effect.GetTransform().Position(), attachedTo});
    };
    // The effects the scene keeps (emptied trees, thrown spears' breaks), whatever they carry.
    for (const auto& [id, handle] : scene->NatureMng().EmptyEffects())
        if (const GameObject* effect = handle.Get()) add(*effect);
    for (const auto& stuck : scene->FlyPropMng().Effects())
        if (const GameObject* effect = stuck.Effect.Get()) add(*effect);
    // Then every other live effect: an object carrying a ParticleEffect, or a particle system
    // with none at or above it (form changes, thrown props' ends, particles of any template).
    for (const ParticleEffect* effect : world.FindObjectsOfType<ParticleEffect>()) add(effect->GetGameObject());
    for (const ParticleSystem* particles : world.FindObjectsOfType<ParticleSystem>()) {
        bool inEffect = false;
        for (const GameObject* up = &particles->GetGameObject(); up != nullptr && !inEffect; up = up->GetParent())
            inEffect = up->GetComponent<ParticleEffect>() != nullptr;
        if (!inEffect) add(particles->GetGameObject());
    }
    return out;
}

}  // namespace sw
