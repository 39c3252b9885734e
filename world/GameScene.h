// The controller of the island scene, in which a room is played. At its start it builds the
// room's registries (entities, nature resources, thrown props) and the game-event dispatcher,
// registers the in-room commands with the hub and asks for the game data; from then on it routes
// every in-room message to the part that handles it, and it is the owner through which those
// parts reach one another.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "world/SceneEvents.h"

#include <memory>
#include <string_view>

namespace sw {

class BaseEntity;
class Engine;
class CameraFollower;
class EntityManager;
class FlyPropManager;
class GameEventComponent;
class NatureManager;
class Package;
class Role;
class Template;

class GameScene : public Component {
public:
    static constexpr std::string_view LobbyScene = "Lobby";       // after the death notice
    static constexpr std::string_view LobbyExitScene = "lobby";   // after leaving the room
    // Template of the local player's role, and of other players (ResName "role").
    static constexpr std::string_view RoleTemplate = "Entity/role";

    // Set by the scene's builder.
    std::shared_ptr<const Template> tmpShipPrefab;
    Handle<GameObject> natureResRoot;
    // What the scene tells the interface; set by the island builder.
    SceneEvents Events;

    GameScene();
    ~GameScene() override;

    // Registries; valid once the start sequence has run (IsLive).
    bool IsLive() const { return natureMng != nullptr; }
    // The scene behind `scene` when it still exists and is live; none otherwise. Entities and
    // thrown props keep their scene as a handle, since a scene can go before they do.
    static GameScene* Live(const Handle<GameScene>& scene) {
        GameScene* live = scene.Get();
        return live && live->IsLive() ? live : nullptr;
    }
    EntityManager& EntityMng() { return *entityMng; }
    NatureManager& NatureMng() { return *natureMng; }
    FlyPropManager& FlyPropMng() { return *flyPropMng; }
    const EntityManager* EntityMngIfLive() const { return entityMng.get(); }
    const NatureManager* NatureMngIfLive() const { return natureMng.get(); }
    const FlyPropManager* FlyPropMngIfLive() const { return flyPropMng.get(); }
    Role* LocalRole() const { return localRole.Get(); }
    CameraFollower* GetCameraFollower() const { return cameraFollower.Get(); }

    void RequestGameData();
    void ExitGame();
    void DebugRequest();
    void SpawnEntity(const protocol::EntityData& data);
    void SetLocalRole(GameObject& roleObj);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OperateRes(const Package& pkg);
    void GameEvent(const Package& pkg);
    void InitGameData(const Package& pkg);
    void OnUpdateRoleData(const Package& pkg);
    void OnAIAction(const Package& pkg);
    void OnMakeProp(const Package& pkg);
    void OnPlayerExit(const Package& pkg);
    // Creates the entity of `data` from `resName`'s template and registers it; none when the
    // template is missing or carries no entity (logged, nothing half-registered).
    BaseEntity* CreateEntity(const std::string& resName, const protocol::EntityData& data);

    Handle<CameraFollower> cameraFollower;
    std::unique_ptr<FlyPropManager> flyPropMng;
    std::unique_ptr<NatureManager> natureMng;
    std::unique_ptr<GameEventComponent> gameEventComp;
    std::unique_ptr<EntityManager> entityMng;
    Handle<Role> localRole;
    bool handlersRegistered = false;
};

}  // namespace sw
