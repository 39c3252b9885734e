// A headless engine with the front-end scenes, a private profile, and a test server made of
// an HTTP gate and a TCP peer on loopback, so the real hub discovers, connects and has its
// version checked as in a run. Frames run on the virtual clock; between frames the peer waits
// briefly for the socket, which is I/O, not a clock step.
#pragma once

#include "GateMsg.pb.h"
#include "Protocol.pb.h"
#include "RoomMsg.pb.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/store/ScopedProfile.h"
#include "tests/frontend/TestGate.h"
#include "tests/frontend/TestPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sw::test {

class FrontendFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Engine& GetEngine() { return *engine; }
    World& GetWorld() { return engine->GetWorld(); }
    std::string SceneName() const;

    void Step(int frames = 1);
    // Steps (polling the peer) until `condition` holds; false after `maxFrames`.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 1200);
    // Steps until `scene` is active (built; its components start in the next frame, and its
    // buttons already answer).
    bool StepUntilScene(std::string_view scene, int maxFrames = 1200);
    // Steps until the peer has a frame of `cmd`, then takes it.
    std::optional<PeerFrame> Expect(protocol::EClientMsg cmd, int maxFrames = 1200);
    // Waits on the socket (stepping nothing) until the peer has cut every frame the hub has
    // written to it; false, with a test failure, if they do not come within 10 s of wall time.
    bool AllWrittenArrived();
    // Steps `frames` frames and says whether the hub sent a frame of `cmd` in them (or before,
    // untaken): decided by a marker sent behind them, not by how long the socket is watched.
    bool ArrivesWithin(protocol::EClientMsg cmd, int frames);
    // Steps exactly one frame once `frames` frames of the peer have reached the hub (waiting on
    // the socket, not the game clock), so a reply is dispatched however loaded the machine is.
    void Deliver(std::size_t frames = 1);

    template <class Message>
    void Reply(protocol::EClientMsg cmd, const Message& message) {
        peer.Send(static_cast<std::int16_t>(cmd), message.SerializeAsString());
    }
    template <class Message>
    static Message Parse(const PeerFrame& frame) {
        Message message;
        EXPECT_TRUE(message.ParseFromString(frame.Data));
        return message;
    }

    // Loads "Init", answers the version check and steps until the next scene is active.
    void StartAndAcceptVersion(std::string_view expectedScene);
    // Logs in as a registered device with this player record and these sale notices.
    void EnterLobby(const gatemsg::RoleData& role, const std::vector<gatemsg::GoldTransactionMsg>& mails = {});

    // UI by path (scene name, then object names).
    std::string TextAt(std::string_view path);
    // The text as set, rich-text tags included.
    std::string MarkupAt(std::string_view path);
    bool Visible(std::string_view path);
    bool Interactable(std::string_view path);
    bool Click(std::string_view path);
    bool Input(std::string_view path, std::string_view text);

    ScopedProfile profile;
    LogCapture logs;
    TestPeer peer;
    std::unique_ptr<TestGate> gate;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessRunner> runner;
};

}  // namespace sw::test
