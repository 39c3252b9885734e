// The net graph (F3 or the setting): the ping now/min/average/max over the last 10 s, a graph
// of the last frame times, packages and bytes per second in and out, and how many remote roles
// are moving, extrapolating, gliding to a stop or idle; when the connection crosses the network
// simulator, what it is set to and what it holds now. The same figures feed the driver.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "net/NetRoundTrip.h"
#include "net/NetStats.h"
#include "platform/tcp/NetSimSettings.h"

#include <cstdint>

namespace sw {

class Client;
class GameScene;
class Image;
class Text;
class World;

struct RoleMotionCounts {
    int Moving = 0, Extrapolating = 0, Gliding = 0, Idle = 0;
};

// What the network simulator does, beside what was measured: its settings and, each way, the
// frames it holds now and the ones that met a stall so far.
struct NetSimFigures {
    NetSimSettings Settings;
    std::uint64_t HeldOut = 0, HeldIn = 0, StallsOut = 0, StallsIn = 0, FramesOut = 0, FramesIn = 0;
};

struct NetFigures {
    std::optional<NetRoundTrip::Summary> Ping;  // the hub's measured round trips, last 10 s
    TrafficFigures Traffic;
    double FrameTime = 0, FrameTimeAverage = 0, FrameTimeMax = 0;  // seconds
    RoleMotionCounts Roles;
    std::optional<NetSimFigures> Sim;  // set when the connection crosses the simulator
};

class NetGraph : public Component {
public:
    static constexpr std::size_t FrameSamples = 60;
    static constexpr double TextPeriod = 0.25;

    Handle<GameObject> panel;  // what shows; the component itself sits on an object that stays active
    Handle<Text> textLines;
    std::vector<Handle<Image>> frameBars;  // oldest first

    // The graph's panel "NetGraph" (hidden) in the top-left corner under `parent`, and the
    // component on `parent`, so it keeps counting frames while the panel is hidden.
    static NetGraph& Create(World& world, GameObject& parent);
    void SetShown(bool shown);
    bool IsShown() const;
    // The remote roles of `scene` by how their movement stands.
    static RoleMotionCounts CountRoles(const GameScene* scene);

    NetFigures Figures() const;
    // The simulator's figures of a hub's connection; none when it does not cross one.
    static std::optional<NetSimFigures> SimFigures(const Client* hub);
    void Refresh();

protected:
    void Awake() override;
    void Update() override;

private:
    std::array<double, FrameSamples> frames{};
    std::size_t frameCount = 0, frameNext = 0;
};

}  // namespace sw
