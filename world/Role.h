// A player's entity in a room, the local player's as well as everyone else's. It owns the
// movement component, the operation queue, the prop held in hand and the nature resource it
// stands at; its AnimeController, FormComponent and footstep sound sit on the same object (the
// role adds the first two when its template has none, so a bare role still plays). For the
// local player it turns the HUD's presses into requests (attack, operate, prop in hand) and
// applies the server's results to the player state; for every role it plays what the server
// relays. The server decides every outcome: nothing of an attack plays before the relayed
// AttackAnime. Template settings: "handPoint" (path of the hand's attachment under the role).
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "pbcomm.pb.h"
#include "platform/core/Handle.h"
#include "world/BaseEntity.h"
#include "world/HandProp.h"
#include "world/MoveComponent.h"

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>


namespace sw {

class AnimeController;
class BaseRes;
class FormComponent;
class GameObject;
class GameScene;
class MoveComponent;
class OperationComponent;
class WalkSoundComponent;

class Role : public BaseEntity {
public:
    Handle<GameScene> gameScene;
    Handle<GameObject> handPoint;
    HandProp curHandProp;

    // Set by the HUD. SelectNoProp deselects the current prop (which empties the hand); without
    // it the role empties its own hand. RefreshBag redraws the bag and the shortcut bar.
    std::function<void()> SelectNoProp;
    std::function<void()> RefreshBag;

    void Configure(const nlohmann::json& settings);

    BaseEntity* Init(GameScene& gs, const protocol::EntityData& eData) override;
    void Dead() override;

    // The local player's actions (the HUD and the joystick call them for the local role).
    void Attack();
    void AttackTargetRequest();
    void Operate();
    void OpAnimeDone();
    void OpRequest(protocol::EOpType oType);
    // Puts a prop in hand, or empties the hand when `prop` is null.
    void AddPropInHand(const pbcfg::PropCfg* prop);
    void LocalMove(glm::vec2 direction);
    void MoveStop();
    void SetCurCollectEnv(BaseRes& res);

    // Reactions to relayed operations (one per frame, through OperationComponent).
    void Move(const protocol::OpMove& data);
    void OnStopMove(const protocol::OpStopMove& data);
    void CollectResp(const protocol::OpOperateRes& resp);
    void OnOperateAnime(const protocol::OpAnime& res);
    void OnAttackAnime(const protocol::OpAttackAnimeResp& op);
    void OnAttackEffect(const protocol::OpAttackResp& resp);
    void OnShowPropInHand(int pType);
    void UpdateSpeed(float val);

    void ChangeForm(pbcomm::ERoleForm form);
    void DelayDeadNotify();

    pbcomm::ERoleForm Form() const;
    MoveComponent* MoveComp() const { return moveComponent.Get(); }
    OperationComponent* OpComp() const { return opComp.Get(); }
    FormComponent* FormComp() const { return formComp.Get(); }
    AnimeController* AniController() const { return aniController.Get(); }
    WalkSoundComponent* WalkSoundComp() const { return walkSoundComp.Get(); }
    glm::vec3 GetVelocity() const;
    float GetSpeed() const;
    bool IsInAttack() const;
    // The resource the role stands at; the default loess when none, or when the resource it
    // stood at has been destroyed meanwhile.
    BaseRes& CurRes() const;
    // The resource an operation acts on: the current one while the room still lists it, else
    // the default loess (the HUD's operate hint names it).
    BaseRes& OperateRes() const;

    bool IsLocal() const;
    // How the role's movement stands (for the net graph); Idle without a movement component.
    EMoveState MoveState() const;

protected:
    void Awake() override;

private:
    protocol::OpAttack BuildAttack() const;
    void LookAlong(float x, float z);
    GameObject& HandParent();
    void DeselectProp();
    void Refresh();

    Handle<MoveComponent> moveComponent;
    Handle<OperationComponent> opComp;
    Handle<FormComponent> formComp;
    Handle<AnimeController> aniController;
    Handle<WalkSoundComponent> walkSoundComp;
    Handle<BaseRes> curRes;
    std::string handPointPath;
};

}  // namespace sw
