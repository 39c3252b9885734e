// The movement of one role. For the local player it moves the role at once under the joystick
// (the client predicts its own movement) and reports the movement to the server every 0.1 s of
// movement; for every other player it turns the relayed reports into smooth motion: it goes on
// along the last reported velocity for 0.13 s, jumps when a report is more than 10 units away,
// and glides to a reported stop point. Positions are on the ground plane; the height always
// comes from the terrain.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace sw {

class Role;

// How a remote role's movement stands: moving on a fresh report, carried on past the usual
// report interval (extrapolating, up to simulationTime), gliding to a reported stop point, or
// standing. A local role reads Moving while it moves and Idle otherwise.
enum class EMoveState { Idle, Moving, Extrapolating, Gliding };

// One-slot mailbox between the operation queue and the remote routine: a newer report
// overwrites one not yet applied, so a backlog never builds up.
struct MoveData {
    bool HasNewData = false;
    bool HasStopPoint = false;
    glm::vec3 stopPoint{0.0f};
    protocol::OpMove Data;

    void NewData(const protocol::OpMove& op) {
        Data = op;
        HasNewData = true;
    }
    const protocol::OpMove& GetData() {
        HasNewData = false;
        return Data;
    }
    void SetStopPoint(glm::vec3 v) {
        stopPoint = v;
        HasStopPoint = true;
    }
    glm::vec3 GetStopPoint() {
        HasStopPoint = false;
        return stopPoint;
    }
};

class MoveComponent : public Component {
public:
    static constexpr float moveSyncRate = 0.1f;     // seconds between local reports
    static constexpr float simulationTime = 0.13f;  // remote extrapolation window
    static constexpr float AdjustDistance = 10.0f;  // a report farther than this is a jump
    static constexpr float StopGlideRate = 10.0f;   // interpolation per second of a stop glide

    MoveComponent* Init(Role& r, float spd);

    float Speed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    glm::vec3 Velocity() const { return velocity; }

    // One local step of the fixed clock with the joystick's direction (zero when released).
    void LocalMove(glm::vec2 direction);
    // The joystick was released: one StopMove with the position reached.
    void OpStopMoveMsg();
    // Relayed movement (stored for every role; only a remote role's routine applies it).
    void ProxyMove(const protocol::OpMove& op);
    void ProxyStopMove(glm::vec3 point);
    // True when `target` is strictly more than 10 units from the current position.
    bool CheckNeedAdustPos(glm::vec3 target) const;

    const MoveData& Mailbox() const { return moveData; }
    EMoveState State() const;

private:
    void LocalUpdate(float dt);
    void SendMoveData();
    void ProxyUpdatePosition(float dt);
    Routine ProxyUpdate();

    float moveRatePassed = 0.0f;
    Handle<Role> owner;
    glm::vec3 velocity{0.0f};
    float speed = 0.0f;
    MoveData moveData;
    glm::vec3 prePosition{0.0f};
    float sinceReport = 0.0f;  // remote: seconds carried on since the last report was applied
    bool gliding = false;      // remote: inside a stop glide
};

}  // namespace sw
