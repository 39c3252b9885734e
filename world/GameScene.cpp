#include "world/GameScene.h"

#include "audio/SoundManager.h"
#include "config/ResManager.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "player/RoleInfoData.h"
#include "world/AIEntity.h"
#include "world/BaseRes.h"
#include "world/CameraFollower.h"
#include "world/EntityManager.h"
#include "world/FlyPropManager.h"
#include "world/GameEventComponent.h"
#include "world/NatureManager.h"
#include "world/OperationComponent.h"
#include "world/Role.h"

#include <array>

namespace sw {

namespace {

// The in-room commands, in the order they are registered (and later removed).
constexpr std::array<protocol::EClientMsg, 7> Handled = {
    protocol::ReqOperate,      // OperateRes: an operation for a role's queue
    protocol::GameEvent,       // GameEvent: to the game-event dispatcher
    protocol::ReqGameData,     // InitGameData: the local world
    protocol::UpdateRoleData,  // OnUpdateRoleData: the player's bars
    protocol::AIActionMsg,     // OnAIAction: a creature's action
    protocol::MakeProp,        // OnMakeProp: a crafting reply
    protocol::PlayerExitGame,  // OnPlayerExit: a player left the room
};

}  // namespace

GameScene::GameScene() = default;
GameScene::~GameScene() = default;

void GameScene::Start() {
    if (!Client::Instance()) {
        Log::Info("client is null");
        return;
    }
    cameraFollower = Handle<CameraFollower>(GetComponent<CameraFollower>());

    std::vector<BaseRes*> placed;
    if (GameObject* root = natureResRoot.Get()) placed = root->GetComponentsInChildren<BaseRes>();
    natureMng = std::make_unique<NatureManager>(placed, *this);
    flyPropMng = std::make_unique<FlyPropManager>();
    gameEventComp = std::make_unique<GameEventComponent>(*this);
    entityMng = std::make_unique<EntityManager>();

    HubLink::Listen(protocol::ReqOperate, [this](const Package& p) { OperateRes(p); });
    HubLink::Listen(protocol::GameEvent, [this](const Package& p) { GameEvent(p); });
    HubLink::Listen(protocol::ReqGameData, [this](const Package& p) { InitGameData(p); });
    HubLink::Listen(protocol::UpdateRoleData, [this](const Package& p) { OnUpdateRoleData(p); });
    HubLink::Listen(protocol::AIActionMsg, [this](const Package& p) { OnAIAction(p); });
    HubLink::Listen(protocol::MakeProp, [this](const Package& p) { OnMakeProp(p); });
    HubLink::Listen(protocol::PlayerExitGame, [this](const Package& p) { OnPlayerExit(p); });
    handlersRegistered = true;

    RequestGameData();
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayBg("background");
}

void GameScene::Update() {
    if (natureMng) natureMng->Update();
}

void GameScene::OnDestroy() {
    if (!handlersRegistered) return;
    for (protocol::EClientMsg cmd : Handled) HubLink::Unlisten(cmd);
    handlersRegistered = false;
}

void GameScene::RequestGameData() { HubLink::SendEmpty(protocol::ReqGameData); }

void GameScene::ExitGame() {
    HubLink::SendEmpty(protocol::ExitRoom);
    SceneEvents::Announce(Events.LeaveTo, GetEngine(), LobbyExitScene);
}

void GameScene::DebugRequest() { HubLink::SendEmpty(protocol::Debug); }

void GameScene::OperateRes(const Package& pkg) {
    auto pack = HubLink::Read<protocol::OpPack>(pkg);
    Role* role = entityMng->Get<Role>(pack.oprole());
    if (!role) return;
    if (OperationComponent* ops = role->OpComp()) ops->AddOp(pack);
}

void GameScene::GameEvent(const Package& pkg) {
    auto event = HubLink::Read<protocol::GameEventPackage>(pkg);
    if (event.eventtype() == protocol::Evt_None) return;
    gameEventComp->Dispose(event);
}

BaseEntity* GameScene::CreateEntity(const std::string& resName, const protocol::EntityData& data) {
    auto prefab = ResManager::GetEntityPrefab(resName, GetEngine().GetResources());
    if (!prefab) {
        Log::Error("no entity template Entity/" + resName + " for entity " + std::to_string(data.id()));
        return nullptr;
    }
    GameObject* object = Instantiate(prefab);
    BaseEntity* entity = object ? object->GetComponent<BaseEntity>() : nullptr;
    if (!entity) {
        Log::Error("entity template Entity/" + resName + " has no entity component");
        if (object) Destroy(object);
        return nullptr;
    }
    entity->ResName = data.resname();
    BaseEntity* made = entity->Init(*this, data);
    if (made) entityMng->Add(*made);
    return made;
}

void GameScene::InitGameData(const Package& pkg) {
    auto data = HubLink::Read<protocol::GameDataResp>(pkg);
    // A second reply while the local role exists would make a second local role.
    if (localRole) return;
    if (!tmpShipPrefab) {
        Log::Error("no template for the local role");
        return;
    }
    GameObject* object = Instantiate(tmpShipPrefab);
    Role* role = object ? object->GetComponent<Role>() : nullptr;
    if (!role) {
        Log::Error("the local role's template has no Role");
        if (object) Destroy(object);
        return;
    }
    role->ResName = data.roledata().resname();
    role->Init(*this, data.roledata());
    entityMng->Add(*role);
    SetLocalRole(*object);
    for (int id : data.emptyres()) natureMng->ResEmpty(id);
    for (const auto& res : data.dynamicres()) natureMng->AddRes(res);
}

void GameScene::SetLocalRole(GameObject& roleObj) {
    if (auto* listener = GetComponent<AudioListener>()) listener->SetEnabled(false);
    if (!roleObj.GetComponent<AudioListener>()) roleObj.AddComponent<AudioListener>();
    localRole = Handle<Role>(roleObj.GetComponent<Role>());
    if (CameraFollower* follower = cameraFollower.Get()) follower->SetPlayerTransform(roleObj);
    if (Role* role = localRole.Get()) SceneEvents::Announce(Events.LocalRoleSet, *role);
}

void GameScene::SpawnEntity(const protocol::EntityData& data) {
    if (entityMng->Exist(data.id())) return;
    StartCoroutine(
        [this, data]() -> Routine {
            // A zombie player uses the role template and turns into a zombie itself.
            std::string resName = data.resname() == "zombie" ? "role" : data.resname();
            CreateEntity(resName, data);
            co_await NextFrame{};
        },
        "SpawnEntityTask");
}

void GameScene::OnUpdateRoleData(const Package& pkg) {
    auto data = HubLink::Read<protocol::UpdateRoleRes>(pkg);
    if (Client* hub = Client::Instance())
        if (RoleInfoData* player = hub->PlayerData()) player->UpdateData(data);
    SceneEvents::Announce(Events.PlayerDataChanged);
}

void GameScene::OnAIAction(const Package& pkg) {
    auto action = HubLink::Read<protocol::AIAction>(pkg);
    if (AIEntity* creature = entityMng->Get<AIEntity>(action.entityid())) creature->DoAction(action);
}

void GameScene::OnMakeProp(const Package& pkg) {
    auto resp = HubLink::Read<protocol::PropMakeResp>(pkg);
    SceneEvents::Announce(Events.MakeReply, resp);
}

void GameScene::OnPlayerExit(const Package& pkg) {
    auto data = HubLink::Read<protocol::PlayerExit>(pkg);
    entityMng->Remove(data.id(), 0.0f);
}

}  // namespace sw
