// A creature the server drives. Each AIAction snaps it to the position the server reports,
// sets its speed and target, plays the action's sound and animation; every physics step then
// moves it toward its target until it arrives or the next action comes. Its animation
// parameters are written by the AIAnimeState on the same object; the death state's behaviour
// takes it out of the registry once the death has played.
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Handle.h"
#include "world/BaseEntity.h"

#include <functional>
#include <glm/vec3.hpp>
#include <map>

namespace sw {

class AIAnimeState;
class GameScene;

class AIEntity : public BaseEntity {
public:
    // Arrival distances of the move steps.
    static constexpr float ArriveDistance = 0.1f;
    static constexpr float ChaseDistance = 5.0f;

    BaseEntity* Init(GameScene& gs, const protocol::EntityData& data) override;
    void Dead() override;
    void DoAction(const protocol::AIAction& action);
    // The death animation has played far enough: leaves the registry (once).
    void DeadDone();
    // One movement step of the physics clock toward `target` (its height ignored) at
    // `specifiedSpeed` (0: the current speed); true once within `offset` of it.
    bool MoveToPoint(glm::vec3 target, float specifiedSpeed, float offset);

    float Speed() const { return curSpeed; }
    bool IsMove() const { return bMove || bQuickMove; }
    bool IsRun() const { return curSpeed == cfg->runspeed(); }
    protocol::EAIAction CurAction() const { return curAction; }
    BaseEntity* TargetEntity() const { return targetEntity.Get(); }
    glm::vec3 TargetPos() const { return targetPos; }
    bool IsQuickMove() const { return bQuickMove; }
    const pbcfg::AICfg& Cfg() const { return *cfg; }

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

private:
    using Handler = std::function<void(const protocol::AIAction&)>;

    void OnIdle(const protocol::AIAction& action);
    void OnWander(const protocol::AIAction& action);
    void OnChase(const protocol::AIAction& action);
    void OnAttack(const protocol::AIAction& action);
    void OnRunAway(const protocol::AIAction& action);
    void OnReadyToAttack(const protocol::AIAction& action);
    // Picks the kind of `name`; a kind without a record walks and runs like the table's first.
    void TakeCfg(const std::string& name, int id);
    void SnapTo(const pbcomm::Point& point);
    void PlaySound(const std::string& name) const;

    Handle<GameScene> world;
    std::map<protocol::EAIAction, Handler> actionMap;
    Handle<AIAnimeState> aniState;
    const pbcfg::AICfg* cfg = &fallbackCfg;
    // The kind of a creature whose name has no record of its own.
    pbcfg::AICfg fallbackCfg;
    float curSpeed = 0.0f;
    glm::vec3 targetPos{0.0f};
    glm::vec3 qiuckMovePos{0.0f};
    Handle<BaseEntity> targetEntity;
    bool bMove = false;
    bool bQuickMove = false;
    protocol::EAIAction curAction = protocol::NoneAction;
};

}  // namespace sw
