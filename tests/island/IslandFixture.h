// The island scene against a loopback peer playing the server: the real hub logs in, the
// scene loads and asks for the game data, and the test answers with frames on the socket.
// The engine reads a copy of the built assets with a few small templates of the test's own
// (a role, a creature, a dynamic resource, the "wood" effect), and the ground is flat at
// GroundY so placements are easy to check.
#pragma once

#include "Protocol.pb.h"
#include "platform/tcp/NetSimSettings.h"
#include "tests/frontend/FrontendFixture.h"

#include <filesystem>
#include <optional>

namespace sw {
class GameMainUI;
class GameScene;
class BaseEntity;
class Role;
}  // namespace sw

namespace sw::test {

class IslandFixture : public FrontendFixture {
protected:
    static constexpr float GroundY = 2.0f;
    static constexpr float RoleHeightOffset = 0.5f;
    static constexpr int LocalId = 7;

    static void SetUpTestSuite();
    // Removes the suite's copy of the assets (one per test process, so ctest's one process per
    // test left thousands of copies behind in the temporary folder).
    static void TearDownTestSuite();
    void SetUp() override;

    // For a table of cases run in one test: every case but the first starts on a fresh fixture
    // (the test's own SetUp and TearDown).
    void FreshCase(bool first) {
        if (first) return;
        TearDown();
        SetUp();
    }
    // Logs in, enters the island as entity `LocalId` and answers the game data request.
    void EnterIsland(const protocol::GameDataResp& data);
    void EnterIsland(float x = 10.0f, float z = 30.0f);
    static protocol::EntityData Entity(int id, const std::string& resName, float x, float z,
                                       const std::string& name = "someone");

    GameScene& Scene();
    // The island's HUD (none before the scene is built).
    GameMainUI* MainUI();
    BaseEntity* Registered(int id);
    Role* RoleOf(int id);

    // Sends a game event / an operation pack / an AI action as the server would, then steps
    // until the hub has dispatched it (one frame).
    template <class Message>
    void SendEvent(protocol::EGameEvent type, const Message& message) {
        protocol::GameEventPackage pkg;
        pkg.set_eventtype(type);
        pkg.set_data(message.SerializeAsString());
        Reply(protocol::GameEvent, pkg);
        Deliver();
    }
    // Queues a pack for `role` without stepping (so several arrive in one frame).
    template <class Message>
    void QueueOp(int role, protocol::EOpType type, const Message& message) {
        protocol::OpPack pack;
        pack.set_optype(type);
        pack.set_oprole(role);
        pack.set_data(message.SerializeAsString());
        Reply(protocol::ReqOperate, pack);
    }
    void Spawn(const std::vector<protocol::EntityData>& list, const std::vector<int>& removed = {});

    static std::filesystem::path assetCopy;
    // Set before SetUp: the hub's connection crosses the network simulator.
    std::optional<NetSimSettings> netSim;
};

}  // namespace sw::test
