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

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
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
    // Wall time a frame may spend making arrived entities and handling what waits behind them
    // (at least one piece each frame); the rest waits for the next frame, and every later
    // in-room message waits behind it, so replies keep their order.
    static constexpr double DefaultSpawnBudget = 0.004;
    // The most entities the client shows at once (docs/world.md, "Decisions"); arrivals past
    // it are dropped, logged once.
    static constexpr std::size_t MaxShownEntities = 1024;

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
    // An arrival of an area update: made now, or queued behind earlier ones when this frame's
    // spawn budget is spent (see DefaultSpawnBudget).
    void SpawnEntity(const protocol::EntityData& data);
    // A removal of an area update, kept in order with the arrivals still queued.
    void RemoveEntity(int id);
    void SetLocalRole(GameObject& roleObj);
    // Seconds of wall time a frame may spend on arrivals and what waits behind them (benches
    // and tests set it), and the most entities shown (MaxShownEntities unless set).
    void SetSpawnBudget(double seconds) { spawnBudget = seconds; }
    void SetMaxShown(std::size_t count) { maxShown = count; }
    // Arrivals and messages waiting for a later frame.
    std::size_t WaitingCount() const { return waiting.size(); }
    // Wall time this frame spent on arrivals and on what waited (0 in a frame with none).
    double SpawnSecondsThisFrame() const;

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

    // What waits for a later frame, in the order it came: an arrival, a removal, or a whole
    // in-room message that came while arrivals were waiting (so a creature's action or a
    // role's move never overtakes the arrival of its entity).
    using Handler = void (GameScene::*)(const Package&);
    struct Waiting {
        std::optional<protocol::EntityData> Arrival{};
        int Removed = 0;
        Handler Message = nullptr;
        std::shared_ptr<const Package> Pkg{};
    };
    // The hub's entry for every in-room command: handled now, or queued behind what waits.
    void Take(Handler handler, const Package& pkg);
    // Something has to wait: entries are queued, or (while a queued message is being handled)
    // entries of that message's own are already waiting at the front.
    bool MustWait() const { return draining ? insertAt > 0 : !waiting.empty(); }
    void Defer(Waiting entry);
    bool BudgetLeft();
    // Runs one piece of this frame's arrival work, counted against the budget.
    template <class Work>
    void Spend(Work&& work);
    void MakeArrival(const protocol::EntityData& data);
    // Works the queue down while this frame's budget lasts.
    void DrainWaiting();
    bool OverCap();

    Handle<CameraFollower> cameraFollower;
    std::unique_ptr<FlyPropManager> flyPropMng;
    std::unique_ptr<NatureManager> natureMng;
    std::unique_ptr<GameEventComponent> gameEventComp;
    std::unique_ptr<EntityManager> entityMng;
    Handle<Role> localRole;
    bool handlersRegistered = false;

    std::deque<Waiting> waiting;
    std::size_t waitingArrivals = 0;
    bool draining = false;
    bool spending = false;  // inside Spend
    std::chrono::steady_clock::time_point pieceBegan;
    std::size_t insertAt = 0;  // while draining: where the handled message's own entries go
    double spawnBudget = DefaultSpawnBudget;
    std::int64_t budgetFrame = -1;
    int handledThisFrame = 0;
    std::chrono::steady_clock::duration spentThisFrame{};
    std::size_t maxShown = MaxShownEntities;
    bool capLogged = false;
};

}  // namespace sw
