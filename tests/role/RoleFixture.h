// The island against a loopback peer, with the content's own role template (animator, form
// component, footsteps, hand point), so roles play as in a run. A stick probe drives the local
// role on every fixed step, as the joystick does, and notes the steps on which the role sent
// something to the server.
#pragma once

#include "platform/core/Component.h"
#include "tests/island/IslandFixture.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace sw::test {

class StickProbe : public Component {
public:
    Handle<Role> role;
    glm::vec2 stick{0.0f};
    int step = 0;
    std::vector<int> sentOn;            // steps on which the role queued a package
    std::vector<glm::vec3> positions;   // the role's position after each step

protected:
    void FixedUpdate() override;
};

class RoleFixture : public IslandFixture {
protected:
    static void SetUpTestSuite();
    // The island's engine, with the models and their clip lengths as the game has them.
    void SetUp() override;

    Role& Local();
    StickProbe& Stick(glm::vec2 direction);
    // The next `n` operation packs the client sent (waits on the socket, steps nothing).
    std::vector<protocol::OpPack> SentOps(std::size_t n);
    // Steps `frames` frames and gives every operation pack the hub wrote meanwhile (and any
    // not taken before).
    std::vector<protocol::OpPack> OpsWithin(int frames);
    // Plays one relayed pack for `role` (delivered and played by its queue).
    template <class Message>
    void Relay(int role, protocol::EOpType type, const Message& message) {
        QueueOp(role, type, message);
        Deliver();
        Step(1);
    }
    bool RedNoticeShown(const std::string& text);
    int SetHand(int prop);  // the local role takes `prop` in hand; returns the type held
};

}  // namespace sw::test
