// The driver's `world` answer: its fixed shape outside a room, and every field of a hand-made
// room view, through the same request path a test outside the project uses.
#include "app/driver/Driver.h"
#include "app/driver/GameQueries.h"
#include "app/driver/WorldQuery.h"

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <set>

namespace sw {
namespace {

using Json = nlohmann::json;

// One role and one creature in a fixed room. The rows of ARoomViewFillsEveryField repeat these
// values as literals, so a change here needs the same change there. The entity wait test relies on
// id 12 being present and id 13 being absent.
class RoomView : public WorldQuery {
public:
    std::optional<int> LocalRole() const override { return 7; }
    int CurRes() const override { return 17; }
    std::optional<WorldCamera> Camera() const override { return WorldCamera{{10, 42, 6.906f}, 60, 0}; }
    std::vector<WorldEntity> Entities() const override {
        WorldEntity role;
        role.Id = 7;
        role.IsRole = true;
        role.Name = "阿明";
        role.ResName = "role";
        role.Local = true;
        role.Position = {10, 2, 30};
        role.Yaw = 90;
        role.Velocity = {5, 0, 0};
        role.Speed = 5;
        role.Form = "FormHuman";
        role.HandProp = 1;
        role.HandObject = "stone_axe";
        role.Queued = 2;
        // Filled by position: the first flag is read back as IsMove, the number as ActionType and
        // the text as state. The creature below sets the fourth flag, which is read back as
        // IsAction.
        role.Anim = {true, false, false, false, false, 0, "Walk"};
        role.Label = {"阿明", {1, 1, 1, 1}, glm::vec2(640, 300)};
        role.Mesh = "Models/human";
        // IsRole, Local and HandObject keep their defaults here. The answer must turn them into
        // kind "creature", local false and a null handObject.
        WorldEntity wolf;
        wolf.Id = 12;
        wolf.Name = "野狼";
        wolf.ResName = "wolf";
        wolf.Position = {50, 1, 60};
        wolf.Dead = true;
        wolf.Form = "FormNone";
        wolf.Anim = {false, false, false, true, false, 1, "Attack"};
        // A label with no screen point; its screen key must still be present, holding null.
        wolf.Label = {"野狼", {0, 1, 0, 1}, std::nullopt};
        wolf.Mesh = "Models/wolf";
        return {role, wolf};
    }
    std::vector<WorldResource> Resources() const override {
        // The two booleans are shown and dynamic, in that order. The entries hold opposite pairs,
        // so swapping the two fields would fail the rows for both.
        return {{1, "Wood", true, false, {97, 3, 66.5f}, "tree-1"}, {40, "Meat", false, true, {50, 1, 60}, "wolf_meat-40"}};
    }
    // Id 41 comes first and 12, the creature's id, is read back as from.
    std::vector<WorldWaiting> Waiting() const override { return {{41, 12}}; }
    std::vector<int> Lingering() const override { return {5}; }
    std::vector<WorldFlyProp> FlyProps() const override { return {{3, 5, {12, 10, 30}, {1, 0, 0}}}; }
    std::vector<WorldEffect> Effects() const override {
        // The first effect is attached to entity 12, the second to nothing, which covers both the
        // number and the null form of attachedTo.
        return {{"spear_break", {50, 1.5f, 60}, 12}, {"wood", {97, 3, 66.5f}, std::nullopt}};
    }
};

class WorldQueryTest : public ::testing::Test {
protected:
    WorldQueryTest() : runner(engine, 1.0 / 60.0, false), driver(engine, runner) {
        // The lambda reads inRoom when it is called, so a test enters or leaves the room by
        // flipping the flag between requests. A null pointer stands for being outside a room.
        AddGameQueries(driver, [this]() -> const WorldQuery* { return inRoom ? &view : nullptr; });
    }
    // Sends the request as text, so the driver's parsing is exercised along with the query.
    Json Ask(const Json& request) { return driver.Handle(request.dump()); }

    // Members are built in declaration order: runner takes engine, and driver takes both, so
    // engine has to stay first and driver after runner.
    Engine engine;
    HeadlessRunner runner;
    Driver driver;
    RoomView view;
    bool inRoom = false;
};

// Asks for the same answer from a driver with game queries but no room, and from one that never
// had game queries added.
TEST_F(WorldQueryTest, OutsideARoomEveryListIsEmpty) {
    for (bool withProvider : {true, false}) {
        Json answer;
        if (withProvider) {
            answer = Ask({{"id", 1}, {"op", "world"}});
        } else {
            // The driver on its own (no game queries) answers with the same shape.
            HeadlessRunner bareRunner(engine, 1.0 / 60.0, false);
            // Shares the fixture's engine but gets no AddGameQueries call, so the answer comes
            // from the driver alone.
            Driver bare(engine, bareRunner);
            answer = bare.Handle(R"({"id":1,"op":"world"})");
        }
        SCOPED_TRACE(withProvider ? "game queries" : "bare driver");
        EXPECT_TRUE(answer["ok"].get<bool>());
        EXPECT_TRUE(answer["localRole"].is_null());
        EXPECT_EQ(answer["curRes"], 0);
        EXPECT_TRUE(answer["camera"].is_null());
        for (const char* list : {"entities", "resources", "waiting", "lingering", "flyProps", "effects"}) {
            // Checked before indexing, because operator[] on a non-const Json adds a missing key
            // as null. The assertion reports the absent list by name.
            ASSERT_TRUE(answer.contains(list)) << list;
            EXPECT_TRUE(answer[list].is_array() && answer[list].empty()) << list;
        }
    }
    // Entity 7 exists in RoomView, but inRoom is still false, so the wait must run out and report
    // held as false.
    Json wait = Ask({{"id", 2}, {"op", "wait"}, {"until", {{"entity", 7}}}, {"timeout_s", 0.1}});
    EXPECT_FALSE(wait["held"].get<bool>());
}

// Compares the answer with a table of JSON pointers, then checks the set of keys on each entity,
// including those whose value is null.
TEST_F(WorldQueryTest, ARoomViewFillsEveryField) {
    inRoom = true;
    const Json answer = Ask({{"id", 1}, {"op", "world"}});
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    struct Case {
        const char* pointer;
        Json expected;
    };
    // Braced numbers become JSON arrays, so {5} means [5], and nullptr becomes null. The f suffix
    // matters for a value such as 6.906f: widened to double it differs from 6.906, and the
    // comparison would fail without it.
    const Case cases[] = {
        {"/localRole", 7},
        {"/curRes", 17},
        {"/camera/position", {10.0f, 42.0f, 6.906f}},
        {"/camera/pitch", 60.0f},
        {"/camera/yaw", 0.0f},
        {"/entities/0/id", 7},
        {"/entities/0/kind", "role"},
        {"/entities/0/name", "阿明"},
        {"/entities/0/resName", "role"},
        {"/entities/0/local", true},
        {"/entities/0/position", {10.0f, 2.0f, 30.0f}},
        {"/entities/0/yaw", 90.0f},
        {"/entities/0/velocity", {5.0f, 0.0f, 0.0f}},
        {"/entities/0/speed", 5.0f},
        {"/entities/0/dead", false},
        {"/entities/0/form", "FormHuman"},
        {"/entities/0/handProp", 1},
        {"/entities/0/handObject", "stone_axe"},
        {"/entities/0/queued", 2},
        {"/entities/0/anim/IsMove", true},
        {"/entities/0/anim/IsRun", false},
        {"/entities/0/anim/state", "Walk"},
        {"/entities/0/label/text", "阿明"},
        {"/entities/0/label/screen", {640.0f, 300.0f}},
        {"/entities/0/mesh", "Models/human"},
        {"/entities/1/kind", "creature"},
        {"/entities/1/local", false},
        {"/entities/1/dead", true},
        {"/entities/1/handObject", nullptr},
        {"/entities/1/anim/IsAction", true},
        {"/entities/1/anim/ActionType", 1},
        {"/entities/1/label/color", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"/entities/1/label/screen", nullptr},
        {"/resources/0/id", 1},
        {"/resources/0/type", "Wood"},
        {"/resources/0/shown", true},
        {"/resources/0/dynamic", false},
        {"/resources/0/name", "tree-1"},
        {"/resources/1/shown", false},
        {"/resources/1/dynamic", true},
        {"/resources/1/position", {50.0f, 1.0f, 60.0f}},
        {"/waiting/0/id", 41},
        {"/waiting/0/from", 12},
        {"/lingering", {5}},
        {"/flyProps/0/id", 3},
        {"/flyProps/0/prop", 5},
        {"/flyProps/0/position", {12.0f, 10.0f, 30.0f}},
        {"/flyProps/0/direction", {1.0f, 0.0f, 0.0f}},
        {"/effects/0/name", "spear_break"},
        {"/effects/0/attachedTo", 12},
        {"/effects/1/attachedTo", nullptr},
    };
    for (const Case& c : cases) {
        const Json::json_pointer at(c.pointer);
        // Looking up a pointer in a const Json needs the path to exist, so a missing field stops
        // the test here with its path printed.
        ASSERT_TRUE(answer.contains(at)) << c.pointer;
        EXPECT_EQ(answer[at], c.expected) << c.pointer;
    }
    // Every entity carries every key of the shape, so a reader never meets a missing one.
    const std::set<std::string> keys{"id", "kind", "name", "resName", "local", "position", "yaw", "velocity",
                                     "speed", "dead", "form", "handProp", "handObject", "queued", "anim",
                                     "label", "mesh"};
    for (const Json& e : answer["entities"]) {
        std::set<std::string> got;
        for (const auto& [key, value] : e.items()) got.insert(key);
        // Set equality works both ways: a dropped key fails, and so does a new key until it is
        // added to the list above. The anim loop below only checks presence, so extra anim keys
        // pass.
        EXPECT_EQ(got, keys);
        for (const char* a : {"IsMove", "IsRun", "IsAttack", "IsAction", "ActionType", "IsIdle", "state"})
            EXPECT_TRUE(e["anim"].contains(a)) << a;
    }
}

// Uses one driver throughout, so the last request shows that nothing from the room remains in the
// answer once the provider returns null.
TEST_F(WorldQueryTest, EntityWaitFollowsTheViewAndLeavingEmptiesIt) {
    inRoom = true;
    EXPECT_TRUE(Ask({{"id", 1}, {"op", "wait"}, {"until", {{"entity", 12}}}, {"timeout_s", 1}})["held"].get<bool>());
    // No entity has id 13, so this wait lasts its full timeout; the short 0.1 keeps the test
    // quick.
    EXPECT_FALSE(Ask({{"id", 2}, {"op", "wait"}, {"until", {{"entity", 13}}}, {"timeout_s", 0.1}})["held"].get<bool>());
    // An id of the wrong type has to be refused with ok false, which differs from a valid wait
    // that merely ends with held false.
    Json bad = Ask({{"id", 3}, {"op", "wait"}, {"until", {{"entity", "twelve"}}}, {"timeout_s", 0.1}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    inRoom = false;
    const Json answer = Ask({{"id", 4}, {"op", "world"}});
    EXPECT_TRUE(answer["entities"].empty());
    EXPECT_TRUE(answer["localRole"].is_null());
}

}  // namespace
}  // namespace sw
