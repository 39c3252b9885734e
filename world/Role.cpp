#include "world/Role.h"

#include "audio/SoundManager.h"
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "player/RoleInfoData.h"
#include "ui/MsgBoxManager.h"
#include "world/BaseRes.h"
#include "world/GameScene.h"
#include "world/OperationComponent.h"

#include <glm/gtc/quaternion.hpp>

namespace sw {

void Role::Awake() { ID = -1; }

bool Role::IsLocal() const {
    const Client* hub = Client::Instance();
    return hub && hub->IsLocalRole(ID);
}

BaseEntity* Role::Init(GameScene& gs, const protocol::EntityData& eData) {
    BaseEntity::Init(eData.id(), eData.name());
    gameScene = &gs;
    PlaceAt(eData.posx(), eData.posy());
    Speed = eData.speed();
    OperationComponent* ops = GetComponent<OperationComponent>();
    if (!ops) ops = &AddComponent<OperationComponent>();
    opComp = Handle<OperationComponent>(ops->Init(*this));
    HandPropType = 0;
    curRes = Handle<BaseRes>(BaseRes::DefaultLoess());
    Form = eData.resname() == "zombie" ? pbcomm::FormZombie : pbcomm::FormHuman;
    if (IsLocal())
        if (RoleInfoData* player = Client::Instance()->PlayerData()) player->Form = Form;
    return this;
}

void Role::Dead() {
    BaseEntity::Dead();
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->Play(Form == pbcomm::FormZombie ? ESound::ZombieDead : ESound::RoleDead, GetTransform().Position());
    IsDead = true;
    if (IsLocal()) {
        if (RoleInfoData* player = Client::Instance()->PlayerData()) player->UpdateBlood(0);
        Invoke("DelayDeadNotify", [this] { DelayDeadNotify(); }, 3.0);
    }
}

void Role::DelayDeadNotify() {
    Engine& engine = GetEngine();  // outlives every scene and box
    if (MsgBoxManager* boxes = MsgBoxManager::Instance())
        boxes->ShowMsgBox(EMsgBoxType::Info,
                          MsgParam("消  息", "你已死亡", [&engine] { GameScene::LoadLobbyScene(engine); }), false);
}

BaseRes& Role::CurRes() const {
    BaseRes* res = curRes.Get();
    return res ? *res : BaseRes::DefaultLoess();
}

void Role::SetCurCollectEnv(BaseRes& res) { curRes = Handle<BaseRes>(res); }

void Role::PlaceAt(float x, float z) { GetTransform().SetPosition(GetTerrainPosition({x, 0.0f, z})); }

void Role::Move(const protocol::OpMove& data) {
    PlaceAt(data.x(), data.y());
    glm::vec3 heading{data.velocityx(), 0.0f, data.velocityy()};
    if (glm::dot(heading, heading) > 1e-8f) GetTransform().SetRotation(Transform::LookRotation(glm::normalize(heading)));
}

void Role::OnStopMove(const protocol::OpStopMove& data) { PlaceAt(data.x(), data.y()); }

// The bag, notices and animations of an operation's result are the player role's own work;
// the queue already delivers the result here.
void Role::CollectResp(const protocol::OpOperateRes& /*data*/) {}

void Role::OnOperateAnime(const protocol::OpAnime& /*data*/) {}

void Role::OnAttackAnime(const protocol::OpAttackAnimeResp& data) {
    glm::vec3 facing{data.direction().x(), 0.0f, data.direction().y()};
    if (glm::dot(facing, facing) > 1e-8f) GetTransform().SetRotation(Transform::LookRotation(glm::normalize(facing)));
}

void Role::OnAttackEffect(const protocol::OpAttackResp& /*data*/) {}

void Role::OnShowPropInHand(int prop) { HandPropType = prop; }

void Role::UpdateSpeed(float val) { Speed = val; }

void Role::ChangeForm(pbcomm::ERoleForm form) {
    Form = form;
    if (IsLocal())
        if (RoleInfoData* player = Client::Instance()->PlayerData()) player->Form = form;
}

// The local player's actions. The movement component, the operation requests and the hand
// model are the player role's own work; until they land the role keeps what the HUD chose to
// hold, and the other actions reach the role without effect.
void Role::LocalMove(glm::vec2 /*direction*/) {}
void Role::MoveStop() {}
void Role::Attack() {}
void Role::Operate() {}
// Relayed moves and stops place the role at once, so it is never seen between two states.
EMoveState Role::MoveState() const { return EMoveState::Idle; }
void Role::AddPropInHand(const pbcfg::PropCfg* prop) {
    HandPropType = prop && (prop->istool() || prop->isweapon()) ? prop->type() : 0;
}

}  // namespace sw
