#include "world/Role.h"

#include "audio/SoundManager.h"
#include "audio/WalkSoundComponent.h"
#include "config/Global.h"
#include "config/PropCfgExt.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/world/SphereTrigger.h"
#include "player/RoleInfoData.h"
#include "screens/MsgBoxManager.h"
#include "world/AnimeController.h"
#include "world/BaseRes.h"
#include "world/FlyProp.h"
#include "world/FlyPropManager.h"
#include "world/FormComponent.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/MoveComponent.h"
#include "world/NatureManager.h"
#include "world/OperationComponent.h"

#include <glm/gtc/quaternion.hpp>

namespace sw {

namespace {

// Null without a client hub, and possibly null with one, so callers test the result before
// touching the player state.
RoleInfoData* LocalPlayer() {
    Client* hub = Client::Instance();
    return hub ? hub->PlayerData() : nullptr;
}

// Type 0 stands for an empty hand, so zero and negative types give null without a table lookup.
// Callers also treat a null from the table as an unknown prop.
const pbcfg::PropCfg* PropCfgOf(int type) { return type > 0 ? Global::Instance().PropConfig.GetCfg(type) : nullptr; }

// Reusing a component the template already placed keeps its configured settings and avoids a
// second copy on the same object.
template <class T>
T& FindOrAdd(Component& c) {
    if (T* existing = c.GetComponent<T>()) return *existing;
    return c.AddComponent<T>();
}

}  // namespace

// A missing or non-string "handPoint" leaves the path empty, and props then attach to the role's
// own object through HandParent.
void Role::Configure(const nlohmann::json& settings) {
    BaseEntity::Configure(settings);
    if (auto it = settings.find("handPoint"); it != settings.end() && it->is_string()) handPointPath = it->get<std::string>();
}

// The ID stays -1 until Init supplies the real one. A path that finds no object leaves handPoint
// unset, which HandParent tolerates.
void Role::Awake() {
    ID = -1;
    aniController = Handle<AnimeController>(GetComponent<AnimeController>());
    if (!handPointPath.empty())
        if (GameObject* point = GetGameObject().Find(handPointPath)) handPoint = point->GetHandle();
}

// Compares by ID, so the answer means something only after Init has replaced the -1 from Awake.
bool Role::IsLocal() const {
    const Client* hub = Client::Instance();
    return hub && hub->IsLocalRole(ID);
}

BaseEntity* Role::Init(GameScene& gs, const protocol::EntityData& eData) {
    BaseEntity::Init(gs, eData.id(), eData.name());
    gameScene = Handle<GameScene>(gs);
    GetTransform().SetPosition(GetTerrainPosition({eData.posx(), 0.0f, eData.posy()}));
    moveComponent = Handle<MoveComponent>(FindOrAdd<MoveComponent>(*this).Init(*this, eData.speed()));
    opComp = Handle<OperationComponent>(FindOrAdd<OperationComponent>(*this).Init(*this));
    curHandProp.SetProp(0, nullptr);
    curRes = Handle<BaseRes>(BaseRes::DefaultLoess());
    aniController = Handle<AnimeController>(FindOrAdd<AnimeController>(*this));
    FormComponent& form = FindOrAdd<FormComponent>(*this);
    formComp = Handle<FormComponent>(form);
    form.ChangeMesh(eData.resname() == "zombie" ? pbcomm::FormZombie : pbcomm::FormHuman, false);
    const bool local = IsLocal();
    if (local)
        if (RoleInfoData* player = LocalPlayer()) player->Form = form.Form();
    // A resource answers only the local role standing in it, so the other roles' volumes leave
    // the trigger checks: a crowd of them would be tested pair by pair every fixed step.
    if (auto* volume = GetComponent<SphereTrigger>()) volume->SetEnabled(local);
    walkSoundComp = Handle<WalkSoundComponent>(GetComponent<WalkSoundComponent>());
    return this;
}

// FormNone is not FormZombie, so a role without the component follows the human branches
// everywhere in this class.
pbcomm::ERoleForm Role::Form() const {
    const FormComponent* form = formComp.Get();
    return form ? form->Form() : pbcomm::FormNone;
}

glm::vec3 Role::GetVelocity() const {
    const MoveComponent* move = moveComponent.Get();
    return move ? move->Velocity() : glm::vec3(0.0f);
}

float Role::GetSpeed() const {
    const MoveComponent* move = moveComponent.Get();
    return move ? move->Speed() : 0.0f;
}

bool Role::IsInAttack() const {
    const AnimeController* ani = aniController.Get();
    return ani && ani->IsInAttack();
}

// The sound and animation play for any role, while the blood reset and the delayed notice belong
// to the local player alone.
void Role::Dead() {
    BaseEntity::Dead();
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->Play(Form() == pbcomm::FormZombie ? ESound::ZombieDead : ESound::RoleDead, GetTransform().Position());
    if (AnimeController* ani = aniController.Get()) ani->Dead();
    IsDead = true;
    if (IsLocal()) {
        if (RoleInfoData* player = LocalPlayer()) player->UpdateBlood(0);
        Invoke("DelayDeadNotify", [this] { DelayDeadNotify(); }, 3.0);
    }
}

void Role::DelayDeadNotify() {
    Engine& engine = GetEngine();  // outlives every scene and box
    // The way out is copied, so the box's button works even if the scene went first.
    GameScene* scene = gameScene.Get();
    std::function<void(Engine&, std::string_view)> leave = scene ? scene->Events.LeaveTo : nullptr;
    if (MsgBoxManager* boxes = MsgBoxManager::Instance())
        boxes->ShowMsgBox(EMsgBoxType::Info,
                          MsgParam("消  息", "你已死亡",
                                   [&engine, leave] { SceneEvents::Announce(leave, engine, GameScene::LobbyScene); }),
                          false);
}

// Always yields a usable reference, but does not check that the room still lists the resource;
// OperateRes adds that check for requests.
BaseRes& Role::CurRes() const {
    BaseRes* res = curRes.Get();
    return res ? *res : BaseRes::DefaultLoess();
}

BaseRes& Role::OperateRes() const {
    BaseRes& res = CurRes();
    GameScene* scene = GameScene::Live(gameScene);
    if (res.ResID == 0 || !scene) return res;
    // A dynamic resource emptied while the role stood in its volume is no longer listed.
    return scene->NatureMng().GetRes(res.ResID) == &res ? res : BaseRes::DefaultLoess();
}

void Role::SetCurCollectEnv(BaseRes& res) { curRes = Handle<BaseRes>(res); }

// ---- the local player's actions ----

protocol::OpAttack Role::BuildAttack() const {
    // The protocol's 2D vectors lie on the ground plane, so world z travels in their y field and
    // height is dropped.
    const Transform& t = GetTransform();
    protocol::OpAttack op;
    op.mutable_position()->set_x(t.Position().x);
    op.mutable_position()->set_y(t.Position().z);
    op.mutable_direction()->set_x(t.Forward().x);
    op.mutable_direction()->set_y(t.Forward().z);
    const pbcfg::PropCfg* cfg = PropCfgOf(curHandProp.Prop);
    // Holding a prop that is not a weapon sends 0: with a non-weapon of type 5 in hand, the attack
    // goes out with weapon 0.
    op.set_weapon(cfg && cfg->isweapon() ? curHandProp.Prop : 0);
    return op;
}

void Role::Attack() {
    protocol::OpAttack op = BuildAttack();
    OperationComponent::RequestOperate(protocol::AttackAnime, &op);
}

// Sends the same kind of payload as Attack under OTAttack. Position and facing are sampled again
// here, so they reflect where the role stands at this call.
void Role::AttackTargetRequest() {
    protocol::OpAttack op = BuildAttack();
    OperationComponent::RequestOperate(protocol::OTAttack, &op);
}

// Requests only the animation in the usual case; the operation itself is sent by OpAnimeDone. A
// human passes the hunger, thirst and tool checks first, so a refused press plays nothing and
// sends nothing.
void Role::Operate() {
    AnimeController* ani = aniController.Get();
    if (Form() == pbcomm::FormZombie) {
        if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(ESound::ZombieAddSpeed, GetTransform().Position());
        if (ani) ani->ActionAnime();
        OpRequest(protocol::OperateAnime);
        return;
    }
    const pbcfg::PropCfg* cfg = PropCfgOf(curHandProp.Prop);
    BaseRes& res = OperateRes();
    // An edible prop in hand skips the resource checks. An empty hand has a null cfg and therefore
    // goes through them.
    if (!(cfg && cfg->edible())) {
        if (const pbcfg::NatureResCfg* need = Global::Instance().ResMng.GetTypeCfg(res.ResType)) {
            RoleInfoData* player = LocalPlayer();
            if (!player) return;
            MsgBoxManager* boxes = MsgBoxManager::Instance();
            // Either shortage alone refuses, and equality passes: a need of 5 is met by a hunger
            // value of 5 but not by 4.
            if (need->needhunger() > player->Hunger() || need->needthirst() > player->Thirst()) {
                if (boxes) boxes->ShowRedMsg("体力不足");
                return;
            }
            // A collecttool of 0 means bare hands will do. Otherwise the held type must equal the
            // required one exactly; no other tool substitutes.
            if (need->collecttool() > 0) {
                const pbcfg::PropCfg* tool = PropCfgOf(need->collecttool());
                if (!tool) return;  // a tool the tables do not know: refused without a notice
                if (!cfg || curHandProp.Prop != need->collecttool()) {
                    if (boxes) boxes->ShowRedMsg("需要 " + tool->name());
                    return;
                }
            }
        }
    }
    // The request goes out only if the animator accepts the operation. With no animator there is
    // no animation to finish, so an edible prop is used at once, while other operations send
    // nothing.
    if (ani && ani->OnOperate(res.ResID, curHandProp.Prop)) OpRequest(protocol::OperateAnime);
    else if (!ani && cfg && cfg->edible()) OpAnimeDone();
}

// Sends the real operation after the animation. The local check keeps another role's body from
// issuing requests in this player's name.
void Role::OpAnimeDone() {
    if (!IsLocal()) return;
    if (Form() == pbcomm::FormZombie)
        OperationComponent::RequestOperate(protocol::ZombieOperate, nullptr);
    else
        OpRequest(protocol::Operate);
}

// The resource is resolved anew for each request, so one that vanishes between the animation and
// the operation is replaced by the default loess in the second message.
void Role::OpRequest(protocol::EOpType oType) {
    protocol::OpOperate op;
    op.set_resid(OperateRes().ResID);
    op.set_curhandprop(curHandProp.Prop);
    OperationComponent::RequestOperate(oType, &op);
}

GameObject& Role::HandParent() {
    GameObject* point = handPoint.Get();
    return point ? *point : GetGameObject();
}

void Role::AddPropInHand(const pbcfg::PropCfg* prop) {
    int type = 0;
    GameObject* object = nullptr;
    if (prop) {
        // Only tools and weapons keep their type; for anything else the hand records 0, which
        // PropCfgOf treats as no prop.
        type = prop->istool() || prop->isweapon() ? prop->type() : 0;
        if (auto prefab = PropCfgExt::GetHandPropPrefab(*prop, GetEngine().GetResources())) {
            object = Instantiate(prefab, &HandParent());
            protocol::OpShowHandProp show;
            show.set_prop(type);
            OperationComponent::RequestOperate(protocol::ShowHandProp, &show);
        }
    }
    // Runs on every path, so a null prop replaces whatever was held with type 0 and no object.
    curHandProp.SetProp(type, object);
}

void Role::LocalMove(glm::vec2 direction) {
    if (MoveComponent* move = moveComponent.Get()) move->LocalMove(direction);
}

void Role::MoveStop() {
    if (MoveComponent* move = moveComponent.Get()) move->OpStopMoveMsg();
}

// ---- reactions to relayed operations ----

void Role::Move(const protocol::OpMove& data) {
    if (MoveComponent* move = moveComponent.Get()) move->ProxyMove(data);
}

void Role::OnStopMove(const protocol::OpStopMove& data) {
    if (MoveComponent* move = moveComponent.Get()) move->ProxyStopMove({data.x(), 0.0f, data.y()});
}

void Role::UpdateSpeed(float val) {
    if (MoveComponent* move = moveComponent.Get()) move->SetSpeed(val);
}

// A zero vector has no direction, so the role keeps its present facing.
void Role::LookAlong(float x, float z) {
    if (x != 0.0f || z != 0.0f) GetTransform().SetForward({x, 0.0f, z});
}

void Role::OnAttackAnime(const protocol::OpAttackAnimeResp& op) {
    if (AnimeController* ani = aniController.Get()) ani->OnAttack(Form());
    LookAlong(op.direction().x(), op.direction().y());
}

void Role::OnAttackEffect(const protocol::OpAttackResp& resp) {
    LookAlong(resp.direction().x(), resp.direction().y());
    glm::vec3 at = GetTransform().Position();
    GameScene* scene = GameScene::Live(gameScene);
    if (resp.target() > 0) {
        if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(ESound::BeHittedByRole, at);
        // The one hit flashes for a moment.
        if (scene)
            if (BaseEntity* hit = scene->EntityMng().Get(resp.target())) hit->FlashHit();
    }
    if (resp.flypropid() <= 0 || !scene) return;
    // A prop without a thrown template (or one the tables do not know) is logged by Throw:
    // nothing flies and nothing leaves the bag.
    if (!FlyProp::Throw(*scene, at, resp)) return;
    if (IsLocal())
        if (RoleInfoData* player = LocalPlayer()) {
            player->SubBagItem(resp.prop(), 1);
            Refresh();
        }
}

void Role::OnOperateAnime(const protocol::OpAnime& res) {
    AnimeController* ani = aniController.Get();
    if (Form() == pbcomm::FormZombie) {
        if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(ESound::ZombieAddSpeed, GetTransform().Position());
        if (ani) ani->ActionAnime();
        return;
    }
    // The return value is ignored because a relayed animation must not trigger a request, unlike
    // in Operate.
    if (ani) ani->OnOperate(res.resid(), res.curhandprop());
}

void Role::CollectResp(const protocol::OpOperateRes& resp) {
    // The result changes the local player's bag only when it is the local player's own: a
    // result relayed for another role must not hand this player that role's harvest.
    if (!IsLocal()) return;
    RoleInfoData* player = LocalPlayer();
    if (!player) return;
    switch (resp.resulttype()) {
        case protocol::ORTEat:
            player->SubBagItem(resp.prop(), resp.count());
            if (!player->HasProp(resp.prop(), 1)) DeselectProp();
            Refresh();
            break;
        case protocol::ORTCollect:
            if (resp.count() <= 0) return;
            if (!player->AddServerBagItem(resp.prop(), resp.count())) return;
            if (const pbcfg::PropCfg* cfg = PropCfgOf(resp.prop())) {
                if (MsgBoxManager* boxes = MsgBoxManager::Instance()) boxes->ShowGetPropMsg(cfg->name(), resp.count());
            } else {
                Log::Info("cant find prop " + std::to_string(resp.prop()));
            }
            Refresh();
            break;
        case protocol::ORTCollectWater:
            if (resp.count() > 0) {
                player->SubBagItem(resp.prop(), resp.count());
                player->AddBagItem(resp.prop() * 100 + 1, resp.count());
            }
            Refresh();
            break;
        default: break;
    }
}

// The hand changes only once both the table entry and the prefab are found; otherwise the previous
// prop stays.
void Role::OnShowPropInHand(int pType) {
    const pbcfg::PropCfg* cfg = PropCfgOf(pType);
    if (!cfg) return;
    auto prefab = PropCfgExt::GetHandPropPrefab(*cfg, GetEngine().GetResources());
    if (!prefab) return;
    curHandProp.SetProp(pType, Instantiate(prefab, &HandParent()));
}

void Role::ChangeForm(pbcomm::ERoleForm form) {
    // A value outside the form enumeration is not a form: nothing changes.
    if (!pbcomm::ERoleForm_IsValid(form)) {
        Log::Error("unknown role form " + std::to_string(static_cast<int>(form)));
        return;
    }
    if (FormComponent* comp = formComp.Get()) comp->ChangeMesh(form, true);
    if (!IsLocal()) return;
    if (RoleInfoData* player = LocalPlayer()) player->Form = form;
    // Reads the form back from the component instead of trusting the argument. A zombie holds no
    // prop, so the hand is cleared.
    if (Form() == pbcomm::FormZombie) DeselectProp();
}

void Role::DeselectProp() {
    if (SelectNoProp)
        SelectNoProp();
    else
        AddPropInHand(nullptr);
}

// The callback may be unset, and calling an empty std::function throws.
void Role::Refresh() {
    if (RefreshBag) RefreshBag();
}

EMoveState Role::MoveState() const {
    const MoveComponent* move = moveComponent.Get();
    return move ? move->State() : EMoveState::Idle;
}

}  // namespace sw
