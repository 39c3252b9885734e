/*
 * Builds a JSON snapshot of the live room by walking the scene's entity, nature and thrown-prop
 * registries, without changing any of them. Describe lays out the full set of keys first and fills
 * them only when a live scene exists, using the small helpers above it to convert single objects.
 * Handles whose object is gone are skipped throughout, so a registry entry does not guarantee an
 * element in the answer.
 */
#include "world/WorldQuery.h"

#include "config/EnumName.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/UIRoleTop.h"
#include "world/AIEntity.h"
#include "world/BaseRes.h"
#include "world/EntityManager.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/OperationComponent.h"
#include "world/Role.h"

#include <set>

namespace sw {

namespace {

using Json = nlohmann::json;

Json Vec(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }

// Tests the dynamic type; anything that is neither a Role nor an AIEntity is reported as a plain
// "entity".
const char* Kind(const BaseEntity& e) {
    if (dynamic_cast<const Role*>(&e)) return "role";
    if (dynamic_cast<const AIEntity*>(&e)) return "creature";
    return "entity";
}

// Returns JSON null for an entity without a label. With one, "name" and "screen" appear only if
// their text or root exists, so readers must allow for absent keys.
Json Label(const BaseEntity& e) {
    const UIRoleTop* top = e.uiTop.Get();
    if (!top) return nullptr;
    Json label{{"onScreen", top->IsOnScreen()}};
    if (const Text* name = top->NameText()) label["name"] = name->Value;
    if (const RectTransform* root = top->TopRoot()) {
        glm::vec2 at = root->ScreenPosition();
        label["screen"] = Json::array({at.x, at.y});
    }
    return label;
}

// The "local" flag needs both a matching id and a Role, so a different kind of entity is never
// marked local.
Json EntityJson(const BaseEntity& e) {
    const Transform& t = e.GetTransform();
    Json out{{"id", e.ID},
             {"kind", Kind(e)},
             {"name", e.EntityName},
             {"resName", e.ResName},
             {"local", Client::Instance() && Client::Instance()->IsLocalRole(e.ID) && dynamic_cast<const Role*>(&e)},
             {"position", Vec(t.Position())},
             {"yaw", t.EulerAngles().y},
             {"dead", e.IsDead},
             {"label", Label(e)}};
    if (const auto* role = dynamic_cast<const Role*>(&e)) {
        // A role without an operation queue reports 0 queued, the same as an empty queue.
        const OperationComponent* ops = role->OpComp();
        out["queued"] = ops ? ops->QueuedCount() : 0;
        out["form"] = EnumName(role->Form);
        out["speed"] = role->Speed;
        out["handProp"] = role->HandPropType;
    }
    return out;
}

// The id is the registry key passed by the caller, not one read from the resource. "shown"
// reflects the object's own active flag and says nothing about its parents.
Json ResJson(int id, const BaseRes& res) {
    const GameObject& object = res.GetGameObject();
    return {{"id", id},
            {"type", EnumName(res.ResType)},
            {"name", object.GetName()},
            {"shown", object.ActiveSelf()},
            {"dynamic", res.IsDynamic},
            {"position", Vec(object.GetTransform().Position())}};
}

}  // namespace

// False when there is no scene or the scene is not live, so callers need no separate check for
// being in a room.
bool WorldQuery::HasEntity(const World& world, int id) {
    const GameScene* scene = world.FindObjectOfType<GameScene>();
    const EntityManager* entities = scene ? scene->EntityMngIfLive() : nullptr;
    return entities && entities->Exist(id);
}

Json WorldQuery::Describe(const World& world) {
    // Every key is present from the start, with lists empty and single values null, so the early
    // return below gives the same shape as a full answer.
    Json answer{{"entities", Json::array()}, {"resources", Json::array()}, {"flyProps", Json::array()},
                {"waiting", Json::array()},  {"lingering", Json::array()}, {"effects", Json::array()},
                {"camera", nullptr},         {"localRole", nullptr},       {"curRes", nullptr}};
    const GameScene* scene = world.FindObjectOfType<GameScene>();
    // This check must stay ahead of the IfLive accessors below, whose results are used without a
    // null test.
    if (!scene || !scene->IsLive()) return answer;

    // Keyed by address rather than id: if a dead body with id 5 is still shown while a new entity
    // is registered as 5, the old body is still listed as lingering.
    std::set<const BaseEntity*> registered;
    for (const auto& [id, handle] : scene->EntityMngIfLive()->Entities())
        if (const BaseEntity* e = handle.Get()) {
            registered.insert(e);
            answer["entities"].push_back(EntityJson(*e));
        }
    // Bodies still shown after they left the registry (a dead role's grace period).
    for (const BaseEntity* e : world.FindObjectsOfType<BaseEntity>(true))
        if (!registered.contains(e) && !e->GetGameObject().IsDestroyPending())
            answer["lingering"].push_back({{"id", e->ID}, {"kind", Kind(*e)}, {"position", Vec(e->GetTransform().Position())}});

    const NatureManager* nature = scene->NatureMngIfLive();
    for (const auto& [id, handle] : nature->Resources())
        if (const BaseRes* res = handle.Get()) answer["resources"].push_back(ResJson(id, *res));
    // Waiting items have no object in the world yet, so they are described from their spawn
    // message and carry no position.
    for (const SpawnItem& item : nature->Waiting())
        answer["waiting"].push_back({{"id", item.Res.id()}, {"resName", item.Res.resname()}, {"from", item.Res.fromentityid()}});
    for (const auto& [id, handle] : nature->EmptyEffects())
        if (const GameObject* effect = handle.Get())
            answer["effects"].push_back({{"id", id}, {"name", effect->GetName()}, {"position", Vec(effect->GetTransform().Position())}});
    for (const auto& [id, handle] : scene->FlyPropMngIfLive()->Props())
        if (const GameObject* prop = handle.Get())
            answer["flyProps"].push_back({{"id", id}, {"position", Vec(prop->GetTransform().Position())}});

    // The scene component's own transform serves as the camera's.
    const Transform& camera = scene->GetTransform();
    answer["camera"] = {{"position", Vec(camera.Position())}, {"rotation", Vec(camera.EulerAngles())}};
    if (const Role* local = scene->LocalRole()) {
        answer["localRole"] = local->ID;
        // CurRes falls back to the default loess, so "curRes" is null only when there is no local
        // role.
        const BaseRes& cur = local->CurRes();
        answer["curRes"] = {{"id", cur.ResID}, {"type", EnumName(cur.ResType)}};
    }
    return answer;
}

}  // namespace sw
