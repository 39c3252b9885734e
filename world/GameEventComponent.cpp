#include "world/GameEventComponent.h"

#include "config/Global.h"
#include "net/Client.h"
#include "net/WireCheck.h"
#include "platform/core/Log.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "world/BaseEntity.h"
#include "world/EntityManager.h"
#include "world/FlyPropManager.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/PayloadParse.h"
#include "world/Role.h"

namespace sw {

GameEventComponent::GameEventComponent(GameScene& gScene) : gameScene(gScene) {
    // Wraps a member function as a table entry. The entries capture this, so the component must
    // stay at its address: a copy's table would still call into the original.
    auto bind = [this](void (GameEventComponent::*handler)(const protocol::GameEventPackage&)) -> Handler {
        return [this, handler](const protocol::GameEventPackage& pkg) { (this->*handler)(pkg); };
    };
    // In the order of the event table; Evt_RoleRelive and EvtPropPropertyChange have none.
    eventCallBack[protocol::Evt_RoleExitRoom] = bind(&GameEventComponent::RoleExitRoom);
    eventCallBack[protocol::Evt_GameOver] = bind(&GameEventComponent::GameOver);
    eventCallBack[protocol::Evt_EntityDead] = bind(&GameEventComponent::DeadEvent);
    eventCallBack[protocol::EvtUpdateAOIEntitys] = bind(&GameEventComponent::OnUpdateAOIEntitys);
    eventCallBack[protocol::EvtFlyPropDestroy] = bind(&GameEventComponent::OnFlyPropDestroy);
    eventCallBack[protocol::EvtNatureResAdd] = bind(&GameEventComponent::OnNatureResAdd);
    eventCallBack[protocol::EvtNatureResEmpty] = bind(&GameEventComponent::OnNatureResEmpty);
    eventCallBack[protocol::EvtNatureStaticResMade] = bind(&GameEventComponent::OnNatureNewStaticResMade);
    eventCallBack[protocol::EvtPropBreakDown] = bind(&GameEventComponent::OnPropBreakDown);
    eventCallBack[protocol::EvtAddProps] = bind(&GameEventComponent::OnAddProps);
    eventCallBack[protocol::EvtChangeForm] = bind(&GameEventComponent::OnChangeForm);
    eventCallBack[protocol::EvtUpdateSpeed] = bind(&GameEventComponent::OnUpdateSpeed);
}

void GameEventComponent::Dispose(const protocol::GameEventPackage& pkg) {
    // Uses find because indexing would insert an empty handler for an unknown type, and calling an
    // empty std::function throws.
    auto handler = eventCallBack.find(pkg.eventtype());
    if (handler != eventCallBack.end()) handler->second(pkg);
}

void GameEventComponent::RoleExitRoom(const protocol::GameEventPackage& /*pkg*/) {}

void GameEventComponent::GameOver(const protocol::GameEventPackage& /*pkg*/) {}

void GameEventComponent::DeadEvent(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::EntityDead>(pkg.data());
    BaseEntity* entity = gameScene.EntityMng().Get(data.entityid());
    if (!entity) {
        Log::Info("entity is nil");
        return;
    }
    // This handler does not unregister the entity; that happens when its id arrives in a removed
    // list or the player leaves the room.
    entity->Dead();
}

void GameEventComponent::OnUpdateAOIEntitys(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::EntityDataList>(pkg.data());
    // Every arrival before any removal: an id in both lists ends removed.
    const WireCheck check(Global::Instance());
    for (const auto& entity : data.list())
        if (check.Entity(entity, "EvtUpdateAOIEntitys entry")) gameScene.SpawnEntity(entity);
    for (int id : data.removedlist()) gameScene.RemoveEntity(id);
}

void GameEventComponent::OnFlyPropDestroy(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::FlyPropDestroy>(pkg.data());
    gameScene.FlyPropMng().Remove(data);
}

void GameEventComponent::OnNatureResAdd(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::NatureResDynamic>(pkg.data());
    if (!WireCheck(Global::Instance()).NatureRes(data, "EvtNatureResAdd")) return;
    gameScene.NatureMng().AddRes(data);
}

void GameEventComponent::OnNatureResEmpty(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::NatureResEmpty>(pkg.data());
    Log::Info("OnNatureResEmpty");
    // Takes a list of ids, each handled on its own, as InitGameData does with the resources
    // already empty on joining.
    for (int id : data.list()) gameScene.NatureMng().ResEmpty(id);
}

void GameEventComponent::OnNatureNewStaticResMade(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::NatureStaticResMade>(pkg.data());
    for (int id : data.list()) gameScene.NatureMng().SpawnNewStaticRes(id);
}

void GameEventComponent::OnPropBreakDown(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::PropBreakDown>(pkg.data());
    Client* hub = Client::Instance();
    if (!hub || !hub->IsLocalRole(data.entityid())) return;
    Role* role = gameScene.EntityMng().Get<Role>(hub->LocalRole());
    RoleInfoData* player = hub->PlayerData();
    if (!role || !player) return;
    player->SubBagItem(data.prop(), 1);
    if (!player->GetBagItem(data.prop())) role->AddPropInHand(nullptr);
    if (const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(data.prop()))
        if (MsgBoxManager* boxes = MsgBoxManager::Instance()) boxes->ShowRedMsg(cfg->name() + "已经损坏无法使用");
    SceneEvents::Announce(gameScene.Events.BagChanged, true);
    Log::Info("prop break down" + std::to_string(data.prop()));
}

void GameEventComponent::OnAddProps(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::AddProps>(pkg.data());
    Client* hub = Client::Instance();
    RoleInfoData* player = hub ? hub->PlayerData() : nullptr;
    if (!player) return;
    for (const auto& item : data.list()) {
        if (!player->AddServerBagItem(item.type(), item.count())) continue;
        if (const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(item.type()))
            if (MsgBoxManager* boxes = MsgBoxManager::Instance()) boxes->ShowGetPropMsg(cfg->name(), item.count());
    }
    SceneEvents::Announce(gameScene.Events.BagChanged, false);
}

void GameEventComponent::OnChangeForm(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::ChangeForm>(pkg.data());
    // The typed lookup gives null for a creature's id as well as for an unknown one, so only roles
    // change form.
    if (Role* role = gameScene.EntityMng().Get<Role>(data.entityid())) role->ChangeForm(data.form());
}

void GameEventComponent::OnUpdateSpeed(const protocol::GameEventPackage& pkg) {
    auto data = ParsePayload<protocol::UpdateSpeed>(pkg.data());
    if (!WireCheck(Global::Instance()).Speed(data.speed(), "EvtUpdateSpeed")) return;
    if (Role* role = gameScene.EntityMng().Get<Role>(data.entityid())) role->UpdateSpeed(data.speed());
}

}  // namespace sw
