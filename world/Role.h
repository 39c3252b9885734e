// A player's entity in a room, the local player's as well as everyone else's. It owns the
// operation queue that plays what the server relays for it and knows the nature resource it
// stands at. Movement, animation, props in hand and the local player's requests grow here with
// the role's own work; until then the reactions below do the least that keeps the world true
// (a stop or a move places the role at the reported point).
#pragma once

#include "pbcomm.pb.h"
#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Handle.h"
#include "world/BaseEntity.h"

#include <glm/vec2.hpp>

namespace sw {

class BaseRes;
class GameScene;
class OperationComponent;

// How a role's movement stands: reported and moving, carried on past its last report, gliding
// to a reported stop point, or standing.
enum class EMoveState { Idle, Moving, Extrapolating, Gliding };

class Role : public BaseEntity {
public:
    GameScene* gameScene = nullptr;
    pbcomm::ERoleForm Form = pbcomm::FormHuman;
    float Speed = 0.0f;
    int HandPropType = 0;  // prop type in hand, 0 for none

    BaseEntity* Init(GameScene& gs, const protocol::EntityData& eData) override;
    void Dead() override;

    OperationComponent* OpComp() const { return opComp.Get(); }
    // The resource the role stands at; the default loess when none, or when the resource it
    // stood at has been destroyed meanwhile.
    BaseRes& CurRes() const;
    void SetCurCollectEnv(BaseRes& res);

    // Reactions to relayed operations (one per frame, through OperationComponent).
    void Move(const protocol::OpMove& data);
    void OnStopMove(const protocol::OpStopMove& data);
    void CollectResp(const protocol::OpOperateRes& data);
    void OnOperateAnime(const protocol::OpAnime& data);
    void OnAttackAnime(const protocol::OpAttackAnimeResp& data);
    void OnAttackEffect(const protocol::OpAttackResp& data);
    void OnShowPropInHand(int prop);
    void UpdateSpeed(float val);
    void ChangeForm(pbcomm::ERoleForm form);
    void DelayDeadNotify();

    bool IsLocal() const;

    // The local player's actions, called by the HUD's controls (joystick every physics step,
    // its release, the attack and operate buttons, the held-prop selection).
    void LocalMove(glm::vec2 direction);
    void MoveStop();
    void Attack();
    void Operate();
    void AddPropInHand(const pbcfg::PropCfg* prop);
    EMoveState MoveState() const;

protected:
    void Awake() override;

private:
    void PlaceAt(float x, float z);

    Handle<OperationComponent> opComp;
    Handle<BaseRes> curRes;
};

}  // namespace sw
