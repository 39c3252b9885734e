#include "hud/NetGraph.h"

#include "net/Client.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "screens/LayoutKit.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <algorithm>
#include <cstdio>

namespace sw {

namespace {
constexpr glm::vec2 GraphSize{360, 60};
constexpr double GraphTop = 0.05;  // a frame of 50 ms fills the graph
}  // namespace

NetGraph& NetGraph::Create(World& world, GameObject& parent) {
    Image& back = LayoutKit::Panel(world, "NetGraph", parent,
                                   Anchors::At({0, 1}, {380, 300}, {10, -130}).WithPivot({0, 1}), {0, 0, 0, 0.55f});
    back.RaycastTarget = false;
    GameObject& root = back.GetGameObject();
    NetGraph& graph = parent.AddComponent<NetGraph>();
    graph.panel = root.GetHandle();
    Text& lines = LayoutKit::Label(world, "Figures", root, Anchors::Span({0, 0.34f}, {1, 1}, 8), "", 18, Color::White());
    lines.Alignment = ETextAlign::UpperLeft;
    graph.textLines = Handle<Text>(lines);
    GameObject& strip = LayoutKit::Rect(world, "FrameTimes", root, Anchors::At({0.5f, 0}, GraphSize, {0, 40}));
    const float width = GraphSize.x / static_cast<float>(FrameSamples);
    for (std::size_t i = 0; i < FrameSamples; ++i) {
        Image& bar = LayoutKit::Panel(world, "Frame", strip,
                                      Anchors::At({0, 0}, {width - 1, 0}, {width * static_cast<float>(i), 0}).WithPivot({0, 0}),
                                      {0.4f, 0.9f, 0.4f, 0.9f});
        bar.RaycastTarget = false;
        graph.frameBars.emplace_back(bar);
    }
    root.SetActive(false);
    return graph;
}

void NetGraph::SetShown(bool shown) {
    if (GameObject* p = panel.Get()) p->SetActive(shown);
    if (shown) Refresh();
}

bool NetGraph::IsShown() const {
    const GameObject* p = panel.Get();
    return p && p->ActiveInHierarchy();
}

void NetGraph::Awake() {
    // Kept counting while hidden, so the graph is full the moment it is shown.
    InvokeRepeating("Refresh", [this] { Refresh(); }, 0.0, TextPeriod);
}

void NetGraph::Update() {
    frames[frameNext] = GetTime().DeltaTime();
    frameNext = (frameNext + 1) % FrameSamples;
    frameCount = std::min(frameCount + 1, FrameSamples);
    if (!IsShown()) return;
    for (std::size_t i = 0; i < frameBars.size() && i < FrameSamples; ++i) {
        Image* bar = frameBars[i].Get();
        if (!bar) continue;
        const std::size_t age = FrameSamples - i;  // the last bar is the newest frame
        const double dt = age <= frameCount ? frames[(frameNext + FrameSamples - age) % FrameSamples] : 0.0;
        auto* rect = bar->GetGameObject().GetComponent<RectTransform>();
        if (rect) rect->Layout.SizeDelta.y = static_cast<float>(std::min(dt / GraphTop, 1.0)) * GraphSize.y;
        bar->Color = dt > 1.0 / 30.0 ? Color{0.95f, 0.35f, 0.3f, 0.9f} : Color{0.4f, 0.9f, 0.4f, 0.9f};
    }
}

RoleMotionCounts NetGraph::CountRoles(const GameScene* scene) {
    RoleMotionCounts counts;
    const EntityManager* entities = scene ? scene->EntityMngIfLive() : nullptr;
    if (!entities) return counts;
    for (const auto& [id, handle] : entities->Entities()) {
        const auto* role = dynamic_cast<const Role*>(handle.Get());
        if (!role || role->IsLocal()) continue;
        switch (role->MoveState()) {
            case EMoveState::Moving: ++counts.Moving; break;
            case EMoveState::Extrapolating: ++counts.Extrapolating; break;
            case EMoveState::Gliding: ++counts.Gliding; break;
            case EMoveState::Idle: ++counts.Idle; break;
        }
    }
    return counts;
}

std::optional<NetSimFigures> NetGraph::SimFigures(const Client* hub) {
    const NetSimMonitor* sim = hub ? hub->NetSim() : nullptr;
    if (!sim) return std::nullopt;
    return NetSimFigures{sim->Settings,      sim->HeldOut.load(),   sim->HeldIn.load(), sim->StallsOut.load(),
                         sim->StallsIn.load(), sim->FramesOut.load(), sim->FramesIn.load()};
}

NetFigures NetGraph::Figures() const {
    NetFigures figures;
    const double now = GetTime().TimeSinceStart();
    if (const Client* hub = Client::Instance()) {
        figures.Ping = hub->GetRoundTrip();
        figures.Traffic = hub->Stats().Traffic(now);
        figures.Sim = SimFigures(hub);
    }
    if (frameCount > 0) {
        figures.FrameTime = frames[(frameNext + FrameSamples - 1) % FrameSamples];
        double total = 0;
        for (std::size_t i = 0; i < frameCount; ++i) {
            const double dt = frames[(frameNext + FrameSamples - 1 - i) % FrameSamples];
            total += dt;
            figures.FrameTimeMax = std::max(figures.FrameTimeMax, dt);
        }
        figures.FrameTimeAverage = total / static_cast<double>(frameCount);
    }
    figures.Roles = CountRoles(FindObjectOfType<GameScene>());
    return figures;
}

void NetGraph::Refresh() {
    Text* text = textLines.Get();
    if (!text || !IsShown()) return;
    const NetFigures f = Figures();
    char buffer[512];
    const std::string ping = f.Ping ? [&] {
        char p[128];
        std::snprintf(p, sizeof p, "ping %.1fms  min %.1f  avg %.1f  max %.1f", f.Ping->LastMs, f.Ping->MinMs,
                      f.Ping->AvgMs, f.Ping->MaxMs);
        return std::string(p);
    }()
                                    : std::string("ping -");
    std::snprintf(buffer, sizeof buffer,
                  "%s\nframe %.1fms  avg %.1f  max %.1f\nin %.0f pkt/s %.0f B/s\nout %.0f pkt/s %.0f B/s\n"
                  "roles move %d  extrap %d  glide %d  idle %d",
                  ping.c_str(), f.FrameTime * 1000.0, f.FrameTimeAverage * 1000.0, f.FrameTimeMax * 1000.0,
                  f.Traffic.PacketsIn, f.Traffic.BytesIn, f.Traffic.PacketsOut, f.Traffic.BytesOut, f.Roles.Moving,
                  f.Roles.Extrapolating, f.Roles.Gliding, f.Roles.Idle);
    std::string lines = buffer;
    if (f.Sim) {
        // What the simulator adds, so a reader can tell the network set from the one measured.
        const NetSimSettings& sim = f.Sim->Settings;
        char bandwidth[32] = "no cap";
        if (sim.Kbps > 0) std::snprintf(bandwidth, sizeof bandwidth, "%.0f kbit/s", sim.Kbps);
        std::snprintf(buffer, sizeof buffer, "\nsim %.0f±%.0fms  loss %.1f%%  %s\nheld out %llu in %llu  stalls %llu/%llu",
                      sim.DelayMs, sim.JitterMs, sim.Loss * 100.0, bandwidth,
                      static_cast<unsigned long long>(f.Sim->HeldOut), static_cast<unsigned long long>(f.Sim->HeldIn),
                      static_cast<unsigned long long>(f.Sim->StallsOut), static_cast<unsigned long long>(f.Sim->StallsIn));
        lines += buffer;
    }
    text->Value = lines;
}

}  // namespace sw
