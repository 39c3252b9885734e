// Dispatches the server's game events of a room: each GameEventPackage is handed to the handler
// of its type, which parses Data as that type's record and calls the part of the world the
// event concerns (entities, nature resources, thrown props, the local player's bag).
#pragma once

#include "Protocol.pb.h"

#include <functional>
#include <map>

namespace sw {

class GameScene;

class GameEventComponent {
public:
    explicit GameEventComponent(GameScene& gScene);

    // Calls the handler of pkg.EventType; a type without one is ignored.
    void Dispose(const protocol::GameEventPackage& pkg);

private:
    using Handler = std::function<void(const protocol::GameEventPackage&)>;

    void RoleExitRoom(const protocol::GameEventPackage& pkg);
    void GameOver(const protocol::GameEventPackage& pkg);
    void DeadEvent(const protocol::GameEventPackage& pkg);
    void OnUpdateAOIEntitys(const protocol::GameEventPackage& pkg);
    void OnFlyPropDestroy(const protocol::GameEventPackage& pkg);
    void OnNatureResAdd(const protocol::GameEventPackage& pkg);
    void OnNatureResEmpty(const protocol::GameEventPackage& pkg);
    void OnNatureNewStaticResMade(const protocol::GameEventPackage& pkg);
    void OnPropBreakDown(const protocol::GameEventPackage& pkg);
    void OnAddProps(const protocol::GameEventPackage& pkg);
    void OnChangeForm(const protocol::GameEventPackage& pkg);
    void OnUpdateSpeed(const protocol::GameEventPackage& pkg);

    GameScene& gameScene;
    std::map<protocol::EGameEvent, Handler> eventCallBack;
};

}  // namespace sw
