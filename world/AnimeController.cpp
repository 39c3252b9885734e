/*
 * Feeds the animator from two sides: the physics step polls the role's velocity and speed for
 * IsMove and IsRun, while attacks, operations and death write their parameters when called.
 * IsAttack and IsAction stay raised until AttackDone or ActionDone lowers them, though movement
 * also lowers IsAction. The role and the animator are reached through Owner and Ani, which look
 * again whenever their handle is empty.
 */
#include "world/AnimeController.h"

#include "PbCfg.pb.h"
#include "audio/SoundManager.h"
#include "audio/WalkSoundComponent.h"
#include "config/EnumName.h"
#include "config/Global.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Keyboard.h"
#include "platform/world/Animator.h"
#include "world/BaseRes.h"
#include "world/FormComponent.h"
#include "world/GameScene.h"
#include "world/NatureManager.h"
#include "world/Role.h"

#include <optional>

namespace sw {

namespace {

constexpr int ActionGather = 1;  // gathering, digging, drinking
constexpr int ActionChop = 2;

constexpr float ZombieWalkPitch = 0.73f;
constexpr float HumanWalkPitch = 0.9f;
constexpr float RunPitch = 1.0f;

constexpr int FilledWaterBottle = 801;

// An empty Sound means the animation plays without one, as for meat and fruit.
struct OperateAnimation {
    std::optional<ESound> Sound;
    int ActionType;
};

// The animation and sound of operating at each resource type; none for a type without one.
std::optional<OperateAnimation> AnimationFor(pbcomm::EResType type) {
    switch (type) {
        case pbcomm::Wood: return OperateAnimation{ESound::CutTree, ActionChop};
        case pbcomm::Stone:
        case pbcomm::Insect: return OperateAnimation{ESound::DigLoess, ActionGather};
        case pbcomm::Meat: return OperateAnimation{std::nullopt, ActionGather};
        case pbcomm::Water: return OperateAnimation{ESound::Drink, ActionGather};
        case pbcomm::Fruit: return OperateAnimation{std::nullopt, ActionGather};
        default: return std::nullopt;
    }
}

}  // namespace

void AnimeController::Awake() {
    owner = Handle<Role>(GetComponent<Role>());
    ani = Handle<Animator>(GetComponent<Animator>());
}

void AnimeController::Start() { keyboard = Handle<Keyboard>(Keyboard::Of(GetEngine())); }

Role* AnimeController::Owner() const {
    if (!owner) owner = Handle<Role>(GetComponent<Role>());
    return owner.Get();
}

Animator* AnimeController::Ani() const {
    if (!ani) ani = Handle<Animator>(GetComponent<Animator>());
    return ani.Get();
}

void AnimeController::SetBool(const char* name, bool value) {
    if (Animator* a = Ani()) a->SetBool(name, value);
}

bool AnimeController::GetBool(const char* name) const {
    Animator* a = Ani();
    return a && a->GetBool(name);
}

void AnimeController::FixedUpdate() {
    Role* role = Owner();
    if (!role || role->IsDead) return;
    WalkSoundComponent* steps = role->WalkSoundComp();
    glm::vec3 velocity = role->GetVelocity();
    // Exact comparison with zero: vertical velocity alone, such as (0, -0.1, 0), already counts as
    // moving.
    if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f) {
        SetBool("IsMove", false);
        if (steps) steps->StopMoveSound();
        return;
    }
    SetBool("IsMove", true);
    // Only the flag is lowered; OpAnimeDone is not called from here.
    if (GetBool("IsAction")) SetBool("IsAction", false);  // moving cancels an operate action
    // Only the exact sprint speed runs; every other speed walks.
    if (role->GetSpeed() != Global::Instance().RoleLevelConfig.Cfg().zombiemaxspeed()) {
        SetBool("IsRun", false);
        if (steps) steps->StartWalkSound(role->Form() == pbcomm::FormZombie ? ZombieWalkPitch : HumanWalkPitch);
    } else {
        SetBool("IsRun", true);
        if (steps) steps->StartRunSound(RunPitch);
    }
}

// Developer keys: C shows the human mesh, V the zombie mesh (the form itself stays).
void AnimeController::Update() {
    const Keyboard* keys = keyboard.Get();
    if (!keys) return;
    // C is tested first, so with both keys pressed in one frame the human mesh wins.
    const bool human = keys->GetKeyDown("C");
    if (!human && !keys->GetKeyDown("V")) return;  // the usual frame: no look-up of the form
    FormComponent* form = GetComponent<FormComponent>();
    if (!form) return;
    if (human)
        form->ShowRoleMesh();
    else
        form->ShowZombieMesh();
}

void AnimeController::OnAttack(pbcomm::ERoleForm form) {
    // Another form, or no sound manager, only drops the sound; the flag below is raised either
    // way.
    if (SoundManager* sounds = SoundManager::Instance()) {
        if (form == pbcomm::FormZombie)
            sounds->Play(ESound::ZombieAttack, GetTransform().Position());
        else if (form == pbcomm::FormHuman)
            sounds->Play(ESound::RoleAttack, GetTransform().Position());
    }
    SetBool("IsAttack", true);
}

bool AnimeController::IsInAttack() const { return GetBool("IsAttack"); }

// Checks the prop in hand first, then the resource, then falls back to bare ground. For example,
// with no prop and a live Wood resource it plays CutTree, writes ActionType 2, raises IsAction and
// returns true.
bool AnimeController::OnOperate(int curResID, int handProp) {
    SoundManager* sounds = SoundManager::Instance();
    glm::vec3 at = GetTransform().Position();
    if (handProp >= 1) {
        const pbcfg::PropCfg* cfg = Global::Instance().PropConfig.GetCfg(handProp);
        // A prop without a record, or one that is not edible, falls through to the resource below.
        if (cfg && cfg->edible()) {
            if (sounds) sounds->Play(handProp == FilledWaterBottle ? ESound::Drink : ESound::RoleEat, at);
            // Eating starts no animation that could lead to ActionDone, so the role is told here.
            if (Role* role = Owner()) role->OpAnimeDone();
            return false;
        }
    }
    int actionType = ActionGather;
    if (curResID != 0) {
        Role* role = Owner();
        const BaseRes* res = nullptr;
        // If a link in this chain is missing, res stays null, which becomes ResNone and ends in
        // the logged refusal below.
        if (role && role->gameScene && role->gameScene->IsLive()) res = role->gameScene->NatureMng().GetRes(curResID);
        // A resource that left the registry has no type to animate.
        pbcomm::EResType type = res ? res->ResType : pbcomm::ResNone;
        auto animation = AnimationFor(type);
        if (!animation) {
            Log::Error("没有设定动作" + EnumName(type));
            return false;
        }
        if (sounds && animation->Sound) sounds->Play(*animation->Sound, at);
        actionType = animation->ActionType;
    } else if (sounds) {
        sounds->Play(ESound::DigLoess, at);  // bare ground digs loess
    }
    // Written before IsAction is raised, so the flag does not go up with the previous operation's
    // type.
    if (Animator* a = Ani()) a->SetInteger("ActionType", actionType);
    SetBool("IsAction", true);
    return true;
}

// ActionType keeps its last value and no sound is played.
void AnimeController::ActionAnime() { SetBool("IsAction", true); }

void AnimeController::Dead() {
    if (Animator* a = Ani()) a->SetTrigger("IsDead");
}

void AnimeController::ActionDone() {
    // Lowered before the role is told, so an action started from within OpAnimeDone would keep its
    // flag.
    SetBool("IsAction", false);
    if (Role* role = Owner()) role->OpAnimeDone();
}

void AnimeController::AttackDone() {
    SetBool("IsAttack", false);
    Role* role = Owner();
    // Every role lowers its flag, but only the local one goes on to AttackTargetRequest.
    if (role && role->IsLocal()) role->AttackTargetRequest();
}

}  // namespace sw
