#include "world/AIEntity.h"

#include "audio/SoundManager.h"
#include "config/EnumName.h"
#include "config/Global.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "world/AIAnimeState.h"
#include "world/EAIAniState.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/PayloadParse.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace sw {

namespace {

// The server's points are flat: their y becomes the world's z, and the height is left at 0 for the
// terrain lookup or MoveToPoint to settle.
glm::vec3 Ground(const pbcomm::Point& p) { return {p.x(), 0.0f, p.y()}; }

// Moves `from` toward `to` by at most `maxStep`, landing on `to` rather than passing it.
glm::vec3 MoveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    glm::vec3 delta = to - from;
    float distance = glm::length(delta);
    // With 5 units to go and a step of 2 the result lies 2 along the line; with 1.5 to go it is
    // the target itself. The zero test also keeps the division below from running on a zero
    // length.
    if (distance <= maxStep || distance == 0.0f) return to;
    return from + delta / distance * maxStep;
}

}  // namespace

void AIEntity::Awake() { aniState = Handle<AIAnimeState>(GetComponent<AIAnimeState>()); }

void AIEntity::Start() { targetPos = GetTransform().Position(); }

BaseEntity* AIEntity::Init(GameScene& gs, const protocol::EntityData& data) {
    BaseEntity::Init(gs, data.id(), data.name());
    TakeCfg(data.name(), data.id());
    world = Handle<GameScene>(gs);
    curSpeed = cfg->walkspeed();
    GetTransform().SetPosition(GetTerrainPosition({data.posx(), 0.0f, data.posy()}));
    actionMap[protocol::Idle] = [this](const protocol::AIAction& a) { OnIdle(a); };
    actionMap[protocol::Wander] = [this](const protocol::AIAction& a) { OnWander(a); };
    actionMap[protocol::Chase] = [this](const protocol::AIAction& a) { OnChase(a); };
    actionMap[protocol::Attack] = [this](const protocol::AIAction& a) { OnAttack(a); };
    actionMap[protocol::RunAway] = [this](const protocol::AIAction& a) { OnRunAway(a); };
    actionMap[protocol::ReadyToAttack] = [this](const protocol::AIAction& a) { OnReadyToAttack(a); };
    return this;
}

void AIEntity::TakeCfg(const std::string& name, int id) {
    if (const pbcfg::AICfg* record = Global::Instance().AIConfig.GetCfg(name)) {
        cfg = record;
        return;
    }
    // Without a kind the creature would have no speed at all; it borrows the first kind's
    // speeds (no sounds) so it still follows the server.
    fallbackCfg.Clear();
    fallbackCfg.set_name(name);
    const pbcfg::AICfg* first = Global::Instance().AIConfig.First();
    if (first) {
        fallbackCfg.set_walkspeed(first->walkspeed());
        fallbackCfg.set_runspeed(first->runspeed());
    }
    cfg = &fallbackCfg;
    Log::Error("no creature kind " + name + " for entity " + std::to_string(id) +
               (first ? ": it moves at the speeds of " + first->name() : ": it cannot move"));
}

void AIEntity::Dead() {
    BaseEntity::Dead();
    if (AIAnimeState* state = aniState.Get()) state->Dead();
    // From here on FixedUpdate returns at once, so the creature no longer walks.
    IsDead = true;
}

void AIEntity::DeadDone() {
    // Only this creature's own entry: once it is out, later calls change nothing.
    GameScene* scene = GameScene::Live(world);
    if (!scene || scene->EntityMng().Get(ID) != this) return;
    scene->EntityMng().Remove(ID, 0.0f);
}

void AIEntity::SnapTo(const pbcomm::Point& point) { GetTransform().SetPosition(GetTerrainPosition(Ground(point))); }

void AIEntity::PlaySound(const std::string& name) const {
    if (name.empty()) return;
    if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(name, GetTransform().Position());
}

void AIEntity::DoAction(const protocol::AIAction& action) {
    auto handler = actionMap.find(action.type());
    if (handler == actionMap.end()) {
        Log::Error("cant find action type " + EnumName(action.type()));
        return;
    }
    curAction = action.type();
    handler->second(action);
    if (action.type() != protocol::Idle)
        if (AIAnimeState* state = aniState.Get()) state->SetIdle(false);
    // Set after the handler and from the type alone: idle and the two attack actions stop the
    // walk, though a pending quick move still runs on.
    bMove = action.type() == protocol::Wander || action.type() == protocol::Chase || action.type() == protocol::RunAway;
}

void AIEntity::OnIdle(const protocol::AIAction& action) {
    auto point = ParsePayload<pbcomm::Point>(action.data());
    if (AIAnimeState* state = aniState.Get()) state->SetIdle(true);
    glm::vec3 goal = Ground(point);
    if (GetTransform().Position() != goal) {
        // Unlike the moving actions, idle does not snap to the server's point; FixedUpdate walks
        // the creature there at double speed.
        bQuickMove = true;
        qiuckMovePos = goal;
    }
}

void AIEntity::OnWander(const protocol::AIAction& action) {
    auto wander = ParsePayload<protocol::AIWander>(action.data());
    curSpeed = cfg->walkspeed();
    SnapTo(wander.curpos());
    targetPos = Ground(wander.target());
}

void AIEntity::OnChase(const protocol::AIAction& action) {
    auto chase = ParsePayload<protocol::AIChase>(action.data());
    PlaySound(cfg->chasesound());
    curSpeed = chase.speed();
    SnapTo(chase.curpos());
    GameScene* scene = GameScene::Live(world);
    BaseEntity* target = scene ? scene->EntityMng().Get(chase.target()) : nullptr;
    targetEntity = Handle<BaseEntity>(target);
}

// The attack's Data is not read: the server's AIAttack carries nothing the client needs. The one
// it chases (the chase named it) is the one hit, and flashes as one hit by a role does.
void AIEntity::OnAttack(const protocol::AIAction& /*action*/) {
    PlaySound(cfg->attacksound());
    if (AIAnimeState* state = aniState.Get()) state->DoAction(static_cast<int>(EAIAniState::Attack));
    if (BaseEntity* target = targetEntity.Get()) target->FlashHit();
}

void AIEntity::OnRunAway(const protocol::AIAction& action) {
    auto run = ParsePayload<protocol::AIRunAway>(action.data());
    PlaySound(cfg->runawaysound());
    curSpeed = cfg->runspeed();
    SnapTo(run.curpos());
    targetPos = Ground(run.target());
}

void AIEntity::OnReadyToAttack(const protocol::AIAction& /*action*/) {
    if (AIAnimeState* state = aniState.Get()) state->DoAction(static_cast<int>(EAIAniState::ReadyAttack));
}

bool AIEntity::MoveToPoint(glm::vec3 target, float specifiedSpeed, float offset) {
    // A speed of 0 stands for the current speed.
    float speed = specifiedSpeed == 0.0f ? curSpeed : specifiedSpeed;
    Transform& t = GetTransform();
    glm::vec3 position = t.Position();
    // Taking over the creature's own height keeps the turn and the step horizontal;
    // GetTerrainPosition then sets the height.
    glm::vec3 goal{target.x, position.y, target.z};
    glm::vec3 heading = goal - position;
    // A heading of almost no length is skipped, since normalizing a zero vector gives no usable
    // direction.
    if (glm::dot(heading, heading) > 1e-12f) t.SetRotation(Transform::LookRotation(glm::normalize(heading)));
    // At speed 3 and a fixed step of 0.02 s, this moves at most 0.06.
    glm::vec3 next = MoveTowards(position, goal, speed * static_cast<float>(GetTime().FixedDeltaTime()));
    glm::vec3 placed = GetTerrainPosition(next);
    t.SetPosition(placed);
    return glm::distance(placed, goal) <= offset;
}

void AIEntity::FixedUpdate() {
    if (IsDead) return;
    if (bQuickMove) {
        // A creature without any speed could never get there: it stands at the point at once.
        if (curSpeed == 0.0f) GetTransform().SetPosition(GetTerrainPosition(qiuckMovePos));
        if (curSpeed == 0.0f || MoveToPoint(qiuckMovePos, 2.0f * curSpeed, ArriveDistance)) bQuickMove = false;
        return;
    }
    if (!bMove) return;
    switch (curAction) {
        case protocol::Wander:
        case protocol::RunAway: {
            MoveToPoint(targetPos, 0.0f, ArriveDistance);
            // Arrival on the ground plane: the target has height 0, the creature stands on the
            // terrain, so comparing heights too would never let the move end.
            glm::vec3 at = GetTransform().Position();
            if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(targetPos.x, targetPos.z)) <= 1e-4f) bMove = false;
            break;
        }
        case protocol::Chase: {
            BaseEntity* target = targetEntity.Get();
            // The chased entity left the registry (or its object went): the chase is over.
            GameScene* live = GameScene::Live(world);
            if (!target || !live || live->EntityMng().Get(target->ID) != target) {
                bMove = false;
                targetEntity = {};
                break;
            }
            glm::vec3 at = target->GetTransform().Position();
            if (MoveToPoint({at.x, 0.0f, at.z}, 0.0f, ChaseDistance)) bMove = false;
            break;
        }
        default: break;
    }
}

}  // namespace sw
