#include "world/GameScene.h"

#include "audio/SoundManager.h"
#include "config/Global.h"
#include "config/ResManager.h"
#include "net/Client.h"
#include "net/HubLink.h"
#include "net/WireCheck.h"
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
#include "world/TargetMarker.h"

#include <array>
#include <exception>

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

// Defined here, where the managers' headers are included: a unique_ptr needs the complete type to
// destroy what it owns.
GameScene::GameScene() = default;
GameScene::~GameScene() = default;

void GameScene::Start() {
    if (!Client::Instance()) {
        Log::Info("client is null");
        return;
    }
    cameraFollower = Handle<CameraFollower>(GetComponent<CameraFollower>());
    if (!GetComponent<TargetMarker>()) AddComponent<TargetMarker>();

    std::vector<BaseRes*> placed;
    if (GameObject* root = natureResRoot.Get()) placed = root->GetComponentsInChildren<BaseRes>();
    natureMng = std::make_unique<NatureManager>(placed, *this);
    flyPropMng = std::make_unique<FlyPropManager>();
    gameEventComp = std::make_unique<GameEventComponent>(*this);
    entityMng = std::make_unique<EntityManager>();

    HubLink::Listen(protocol::ReqOperate, [this](const Package& p) { Take(&GameScene::OperateRes, p); });
    HubLink::Listen(protocol::GameEvent, [this](const Package& p) { Take(&GameScene::GameEvent, p); });
    HubLink::Listen(protocol::ReqGameData, [this](const Package& p) { Take(&GameScene::InitGameData, p); });
    HubLink::Listen(protocol::UpdateRoleData, [this](const Package& p) { Take(&GameScene::OnUpdateRoleData, p); });
    HubLink::Listen(protocol::AIActionMsg, [this](const Package& p) { Take(&GameScene::OnAIAction, p); });
    HubLink::Listen(protocol::MakeProp, [this](const Package& p) { Take(&GameScene::OnMakeProp, p); });
    HubLink::Listen(protocol::PlayerExitGame, [this](const Package& p) { Take(&GameScene::OnPlayerExit, p); });
    handlersRegistered = true;
    // From here on the room's frames have handlers: a recording's session starts here.
    Client::Instance()->RoomSceneStarted();

    RequestGameData();
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayBg("background");
}

void GameScene::Update() {
    if (natureMng) natureMng->Update();
    DrainWaiting();
}

void GameScene::OnDestroy() {
    if (!handlersRegistered) return;
    if (Client* hub = Client::Instance()) hub->RoomSceneEnded();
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
        // A template without an entity component would otherwise leave a stray object in the room
        // that no id refers to.
        if (object) Destroy(object);
        return nullptr;
    }
    // Set before Init so that Init can already read it. It takes the server's name, not the
    // template's: a zombie player is built from "role" but keeps "zombie" here.
    entity->ResName = data.resname();
    BaseEntity* made = entity->Init(*this, data);
    // Registered only when Init returns an entity; after a null the id stays free.
    if (made) entityMng->Add(*made);
    return made;
}

void GameScene::InitGameData(const Package& pkg) {
    auto data = HubLink::Read<protocol::GameDataResp>(pkg);
    // A second reply while the local role exists would make a second local role.
    if (localRole) return;
    const WireCheck check(Global::Instance());
    if (!check.Entity(data.roledata(), "GameDataResp role")) return;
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
    for (const auto& res : data.dynamicres())
        if (check.NatureRes(res, "GameDataResp resource")) natureMng->AddRes(res);
}

void GameScene::SetLocalRole(GameObject& roleObj) {
    if (auto* listener = GetComponent<AudioListener>()) listener->SetEnabled(false);
    if (!roleObj.GetComponent<AudioListener>()) roleObj.AddComponent<AudioListener>();
    localRole = Handle<Role>(roleObj.GetComponent<Role>());
    if (CameraFollower* follower = cameraFollower.Get()) follower->SetPlayerTransform(roleObj);
    if (Role* role = localRole.Get()) SceneEvents::Announce(Events.LocalRoleSet, *role);
}

void GameScene::Take(Handler handler, const Package& pkg) {
    if (!MustWait()) {
        (this->*handler)(pkg);
        return;
    }
    Defer({.Message = handler, .Pkg = std::make_shared<const Package>(pkg)});
}

void GameScene::Defer(Waiting entry) {
    if (entry.Arrival) ++waitingArrivals;
    if (draining) {
        waiting.insert(waiting.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        ++insertAt;
    } else {
        waiting.push_back(std::move(entry));
    }
}

bool GameScene::BudgetLeft() {
    const std::int64_t frame = GetTime().FrameCount();
    if (frame != budgetFrame) {
        budgetFrame = frame;
        handledThisFrame = 0;
        spentThisFrame = {};
    }
    if (handledThisFrame == 0) return true;
    auto spent = spentThisFrame;
    if (spending) spent += std::chrono::steady_clock::now() - pieceBegan;
    return std::chrono::duration<double>(spent).count() < spawnBudget;
}

double GameScene::SpawnSecondsThisFrame() const {
    if (budgetFrame != GetTime().FrameCount()) return 0.0;
    return std::chrono::duration<double>(spentThisFrame).count();
}

template <class Work>
void GameScene::Spend(Work&& work) {
    // An arrival made while a waiting message is handled runs inside that message's account,
    // which BudgetLeft reads as it goes.
    if (spending) {
        work();
        ++handledThisFrame;
        return;
    }
    BudgetLeft();  // starts this frame's account
    spending = true;
    pieceBegan = std::chrono::steady_clock::now();
    work();
    spending = false;
    ++handledThisFrame;
    spentThisFrame += std::chrono::steady_clock::now() - pieceBegan;
}

bool GameScene::OverCap() {
    if (entityMng->Entities().size() + waitingArrivals < maxShown) return false;
    if (!capLogged) {
        capLogged = true;
        Log::Error("more than " + std::to_string(maxShown) +
                   " entities in view: the ones past that are not shown (logged once)");
    }
    return true;
}

void GameScene::SpawnEntity(const protocol::EntityData& data) {
    if (entityMng->Exist(data.id())) return;
    if (OverCap()) return;
    if (MustWait() || !BudgetLeft()) {
        Defer({.Arrival = data});
        return;
    }
    Spend([&] { MakeArrival(data); });
}

void GameScene::MakeArrival(const protocol::EntityData& data) {
    // Two arrivals of one id may wait together; the first one made wins, as in the registry.
    if (entityMng->Exist(data.id())) return;
    // A zombie player uses the role template and turns into a zombie itself.
    const std::string resName = data.resname() == "zombie" ? "role" : data.resname();
    CreateEntity(resName, data);
}

void GameScene::RemoveEntity(int id) {
    if (MustWait()) {
        Defer({.Removed = id});
        return;
    }
    entityMng->Remove(id, 0.0f);
}

void GameScene::DrainWaiting() {
    if (!entityMng) return;
    while (!waiting.empty() && BudgetLeft()) {
        Waiting entry = std::move(waiting.front());
        waiting.pop_front();
        Spend([&] {
            if (entry.Arrival) {
                --waitingArrivals;
                MakeArrival(*entry.Arrival);
            } else if (entry.Message) {
                // What the message itself has to queue goes to the front, ahead of later ones.
                draining = true;
                insertAt = 0;
                try {
                    (this->*entry.Message)(*entry.Pkg);
                } catch (const std::exception& e) {
                    Log::Error("in-room message " + std::to_string(entry.Pkg->GetCmd()) + ": " + e.what());
                }
                draining = false;
                insertAt = 0;
            } else {
                entityMng->Remove(entry.Removed, 0.0f);
            }
        });
    }
}

void GameScene::OnUpdateRoleData(const Package& pkg) {
    auto data = HubLink::Read<protocol::UpdateRoleRes>(pkg);
    if (!WireCheck(Global::Instance()).Vitals(data)) return;
    if (Client* hub = Client::Instance())
        if (RoleInfoData* player = hub->PlayerData()) player->UpdateData(data);
    SceneEvents::Announce(Events.PlayerDataChanged);
}

void GameScene::OnAIAction(const Package& pkg) {
    auto action = HubLink::Read<protocol::AIAction>(pkg);
    if (!WireCheck(Global::Instance()).CreatureAction(action)) return;
    if (AIEntity* creature = entityMng->Get<AIEntity>(action.entityid())) creature->DoAction(action);
}

void GameScene::OnMakeProp(const Package& pkg) {
    auto resp = HubLink::Read<protocol::PropMakeResp>(pkg);
    // The reply also ends the wait of the crafting panel, so only its numbers are dropped:
    // the player's bars stay as they were.
    if (!WireCheck(Global::Instance()).MakeReply(resp)) {
        const RoleInfoData* player = Client::Instance() ? Client::Instance()->PlayerData() : nullptr;
        resp.set_hunger(player ? player->Hunger() : 0.0f);
        resp.set_thirst(player ? player->Thirst() : 0.0f);
    }
    SceneEvents::Announce(Events.MakeReply, resp);
}

void GameScene::OnPlayerExit(const Package& pkg) {
    auto data = HubLink::Read<protocol::PlayerExit>(pkg);
    RemoveEntity(data.id());
}

}  // namespace sw
