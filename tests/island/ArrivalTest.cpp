// A large area update against the scene's spawn budget and cap: arrivals past the budget wait
// for later frames in order, every later in-room message waits behind them (so nothing
// overtakes the arrival of its entity), and entities past the cap are dropped, logged once.
#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "tests/island/IslandFixture.h"
#include "world/AIEntity.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"

#include <algorithm>
#include <cstddef>

namespace sw::test {
namespace {

class ArrivalTest : public IslandFixture {
protected:
    static protocol::EntityDataList Update(const std::vector<protocol::EntityData>& list,
                                           const std::vector<int>& removed = {}) {
        protocol::EntityDataList aoi;
        for (const auto& e : list) *aoi.add_list() = e;
        for (int id : removed) aoi.add_removedlist(id);
        return aoi;
    }
    template <class Message>
    void QueueEvent(protocol::EGameEvent type, const Message& message) {
        protocol::GameEventPackage pkg;
        pkg.set_eventtype(type);
        pkg.set_data(message.SerializeAsString());
        Reply(protocol::GameEvent, pkg);
    }
    std::vector<int> Shown() {
        std::vector<int> ids;
        for (const auto& [id, entity] : Scene().EntityMng().Entities())
            if (id != LocalId) ids.push_back(id);
        return ids;
    }
    std::size_t LinesWith(std::string_view text) {
        const auto lines = logs.Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& line) {
            return line.Text.find(text) != std::string::npos;
        }));
    }
};

TEST_F(ArrivalTest, ArrivalsPastTheBudgetWaitAndLaterMessagesWaitBehindThem) {
    EnterIsland();
    // No time for spawns: one piece of arrival work a frame.
    Scene().SetSpawnBudget(0.0);
    QueueEvent(protocol::EvtUpdateAOIEntitys,
               Update({Entity(20, "role", 20, 20), Entity(21, "wolf", 30, 30), Entity(22, "boar", 40, 40)}));
    QueueEvent(protocol::EvtUpdateAOIEntitys, Update({}, {21}));
    protocol::AIWander wander;
    wander.mutable_curpos()->set_x(50.0f);
    wander.mutable_curpos()->set_y(60.0f);
    *wander.mutable_target() = wander.curpos();
    protocol::AIAction action;
    action.set_type(protocol::Wander);
    action.set_entityid(22);
    action.set_data(wander.SerializeAsString());
    Reply(protocol::AIActionMsg, action);
    Deliver(3);

    // Frame by frame, in the order the server sent it all.
    EXPECT_EQ(Shown(), std::vector<int>({20}));
    EXPECT_GT(Scene().WaitingCount(), 0u);
    Step();
    EXPECT_EQ(Shown(), std::vector<int>({20, 21}));
    Step();
    EXPECT_EQ(Shown(), std::vector<int>({20, 21, 22}));
    const glm::vec3 boarAt = Registered(22)->GetTransform().Position();
    Step();
    EXPECT_EQ(Shown(), std::vector<int>({20, 22}));  // the removal came after the arrival
    EXPECT_EQ(Registered(22)->GetTransform().Position(), boarAt);
    Step();
    // The creature's action came last and found its creature.
    const glm::vec3 moved = Registered(22)->GetTransform().Position();
    EXPECT_FLOAT_EQ(moved.x, 50.0f);
    EXPECT_FLOAT_EQ(moved.z, 60.0f);
    EXPECT_EQ(Scene().WaitingCount(), 0u);

    // With nothing waiting, a message is handled in the frame it comes.
    Spawn({Entity(23, "role", 25, 25)});
    EXPECT_EQ(Shown(), std::vector<int>({20, 22, 23}));
}

TEST_F(ArrivalTest, AnUpdateOfManyIsMadeOverSeveralFramesWithinTheBudget) {
    EnterIsland();
    std::vector<protocol::EntityData> list;
    for (int i = 0; i < 60; ++i) list.push_back(Entity(100 + i, i % 2 ? "role" : "rabbit", 5.0f + i, 40.0f));
    // Three frames of the wire's size, delivered together.
    for (std::ptrdiff_t part = 0; part < 3; ++part)
        QueueEvent(protocol::EvtUpdateAOIEntitys,
                   Update(std::vector<protocol::EntityData>(list.begin() + part * 20, list.begin() + part * 20 + 20)));
    Scene().SetSpawnBudget(0.0);
    Deliver(3);
    int frames = 1;
    while (Scene().WaitingCount() > 0 && frames < 500) {
        Step();
        ++frames;
    }
    EXPECT_EQ(Shown().size(), list.size());
    // One piece a frame: an arrival, or an update that waited whole together with its first
    // arrival, so sixty frames for sixty.
    EXPECT_EQ(frames, 60);
}

TEST_F(ArrivalTest, EntitiesPastTheCapAreNotShownAndLoggedOnce) {
    EnterIsland();
    Scene().SetMaxShown(4);  // the local role and three more
    Spawn({Entity(20, "role", 20, 20), Entity(21, "role", 21, 20), Entity(22, "wolf", 22, 20),
           Entity(23, "role", 23, 20), Entity(24, "boar", 24, 20)});
    EXPECT_EQ(Shown(), std::vector<int>({20, 21, 22}));
    Spawn({Entity(25, "role", 25, 20)});
    EXPECT_EQ(Shown(), std::vector<int>({20, 21, 22}));
    EXPECT_EQ(LinesWith("entities in view"), 1u);
    // Room again once one goes.
    Spawn({Entity(26, "deer", 26, 20)}, {20});
    Spawn({Entity(27, "deer", 27, 20)});
    EXPECT_EQ(Shown(), std::vector<int>({21, 22, 27}));
}

}  // namespace
}  // namespace sw::test
