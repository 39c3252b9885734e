#include "world/MoveComponent.h"

#include "net/Client.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "world/OperationComponent.h"
#include "world/Role.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace sw {

namespace {

bool IsZero(glm::vec3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// In a replay the local role is moved by its recorded reports, as a remote role by its owner's,
// and not by the controls.
bool Replaying() {
    const Client* hub = Client::Instance();
    return hub != nullptr && hub->IsReplay();
}

}  // namespace

MoveComponent* MoveComponent::Init(Role& r, float spd) {
    moveData = MoveData{};
    owner = Handle<Role>(r);
    speed = spd;
    velocity = glm::vec3(0.0f);
    moveRatePassed = 0.0f;
    prePosition = r.GetTransform().Position();
    StopCoroutine("ProxyUpdate");
    if (!r.IsLocal() || Replaying()) StartCoroutine(ProxyUpdate(), "ProxyUpdate");
    return this;
}

void MoveComponent::LocalMove(glm::vec2 direction) {
    Role* role = owner.Get();
    if (!role || role->IsDead || Replaying()) return;
    if ((direction.x == 0.0f && direction.y == 0.0f) || role->IsInAttack()) {
        velocity = glm::vec3(0.0f);
        return;
    }
    glm::vec2 unit = glm::normalize(direction);
    velocity = {unit.x, 0.0f, unit.y};
    GetTransform().SetRotation(Transform::LookRotation(velocity));
    velocity *= speed;
    LocalUpdate(static_cast<float>(GetTime().FixedDeltaTime()));
}

void MoveComponent::LocalUpdate(float dt) {
    // Not tested for null here: LocalMove, the one caller, has already done so.
    Role* role = owner.Get();
    Transform& t = GetTransform();
    t.SetPosition(role->GetTerrainPosition(t.Position() + velocity * dt));
    // The test comes before this step's time is added, in 32-bit floats, so the first report
    // of a movement goes out once the time carried over plus this movement's reaches 0.1 s.
    if (moveRatePassed >= moveSyncRate) {
        // With steps of 0.05 s from zero, the third step finds 0.1 and reports, then every second
        // step does. The timer restarts even if the role has not moved on the ground.
        moveRatePassed = 0.0f;
        glm::vec3 at = t.Position();
        if (at.x != prePosition.x || at.z != prePosition.z) {
            SendMoveData();
            prePosition.x = at.x;
            prePosition.z = at.z;
        }
    }
    moveRatePassed += dt;
}

namespace {

// Incoming numbers are checked where they are decoded; this is the last guard, so that a place
// or velocity gone bad some other way is never reported to the server.
bool Reportable(glm::vec3 a, glm::vec3 b = glm::vec3(0)) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return false;
    return true;
}

}  // namespace

void MoveComponent::SendMoveData() {
    glm::vec3 at = GetTransform().Position();
    if (!Reportable(at, velocity)) return;
    protocol::OpMove op;
    op.set_velocityx(velocity.x);
    op.set_velocityy(velocity.z);
    op.set_x(at.x);
    op.set_y(at.z);
    OperationComponent::RequestOperate(protocol::Move, &op);
}

void MoveComponent::OpStopMoveMsg() {
    glm::vec3 at = GetTransform().Position();
    if (!Reportable(at)) return;
    protocol::OpStopMove op;
    op.set_x(at.x);
    op.set_y(at.z);
    OperationComponent::RequestOperate(protocol::StopMove, &op);
}

void MoveComponent::ProxyMove(const protocol::OpMove& op) { moveData.NewData(op); }

void MoveComponent::ProxyStopMove(glm::vec3 point) { moveData.SetStopPoint(point); }

bool MoveComponent::CheckNeedAdustPos(glm::vec3 target) const {
    return glm::distance(GetTransform().Position(), target) > AdjustDistance;
}

void MoveComponent::ProxyUpdatePosition(float dt) {
    Role* role = owner.Get();
    if (!role) return;
    Transform& t = GetTransform();
    if (!IsZero(velocity)) t.SetRotation(Transform::LookRotation(glm::normalize(velocity)));
    t.SetPosition(role->GetTerrainPosition(t.Position() + velocity * dt));
}

// Gliding is tested first because velocity is zero during a glide and would read as Idle.
EMoveState MoveComponent::State() const {
    if (gliding) return EMoveState::Gliding;
    if (IsZero(velocity)) return EMoveState::Idle;
    return sinceReport > moveSyncRate ? EMoveState::Extrapolating : EMoveState::Moving;
}

Routine MoveComponent::ProxyUpdate() {
    float passedTime = 0.0f;
    for (;;) {
        Role* role = owner.Get();
        if (!role) co_return;
        auto frameDelta = [this] { return static_cast<float>(GetTime().DeltaTime()); };
        if (moveData.HasStopPoint) {
            velocity = glm::vec3(0.0f);
            moveData.HasNewData = false;
            glm::vec3 target = role->GetTerrainPosition(moveData.GetStopPoint());
            glm::vec3 start = GetTransform().Position();
            float t = 0.0f;
            gliding = true;
            while (t < 1.0f) {
                t += frameDelta() * StopGlideRate;
                float k = t < 1.0f ? t : 1.0f;
                GetTransform().SetPosition(start + (target - start) * k);
                co_await NextFrame{};
            }
            gliding = false;
        } else if (moveData.HasNewData) {
            const protocol::OpMove& data = moveData.GetData();
            glm::vec3 target{data.x(), GetTransform().Position().y, data.y()};
            velocity = {data.velocityx(), 0.0f, data.velocityy()};
            // A replayed local role is put where it reported itself: its reports are where it was.
            if (CheckNeedAdustPos(target) || (role->IsLocal() && Replaying()))
                GetTransform().SetPosition(role->GetTerrainPosition(target));
            else
                ProxyUpdatePosition(frameDelta());
            passedTime = 0.0f;
            sinceReport = 0.0f;
            co_await NextFrame{};
        } else if (!IsZero(velocity)) {
            if (passedTime > simulationTime) {
                passedTime = 0.0f;
                velocity = glm::vec3(0.0f);
            } else {
                passedTime += frameDelta();
                sinceReport = passedTime;
                ProxyUpdatePosition(frameDelta());
            }
            co_await NextFrame{};
        } else {
            co_await NextFrame{};
        }
    }
}

}  // namespace sw
