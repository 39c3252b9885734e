// Trigger checks: a uniform grid on the ground plane as broad phase, exact sphere tests as
// narrow phase, and the difference to the previous check as enter and exit notices.
//
// Broad phase: each sphere covers the cells its bounding square touches. The entries are
// sorted by cell, so the volumes sharing a cell are neighbours in the list. A pair is tested
// only in the first cell both cover (the larger of their lowest cells on each axis), so it is
// tested once however many cells they share. Spheres too large for the grid (more than
// MaxCellsPerAxis on an axis) are tested against every other volume instead.
#include "platform/world/TriggerSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/Log.h"
#include "platform/world/SphereTrigger.h"

namespace sw {

namespace {

constexpr std::int64_t MaxCellsPerAxis = 16;

std::int64_t CellKey(std::int64_t cx, std::int64_t cz) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(cx) << 32 | static_cast<std::uint32_t>(cz));
}

std::int64_t CellOf(float v, float cellSize) {
    // Clamped so that a wild coordinate cannot overflow the key.
    const double c = std::floor(static_cast<double>(v) / cellSize);
    return static_cast<std::int64_t>(std::clamp(c, -1.0e9, 1.0e9));
}

}  // namespace

TriggerSystem& TriggerSystem::Of(Engine& engine) {
    if (auto* known = engine.Facility<TriggerSystem>()) return *known;
    World& world = engine.GetWorld();
    if (auto* found = world.FindObjectOfType<TriggerSystem>(true)) return engine.SetFacility(*found);
    GameObject& holder = world.CreateGameObject("[Triggers]");
    world.DontDestroyOnLoad(&holder);
    return engine.SetFacility(holder.AddComponent<TriggerSystem>());
}

void TriggerSystem::Awake() {
    system = GetEngine().AddSystem(EFramePhase::FixedStep, "Triggers", [this] { Check(); });
}

void TriggerSystem::OnDestroy() {
    GetEngine().RemoveSystem(system);
    for (auto& entry : volumes)
        if (auto* v = entry.Volume.Get()) v->serial = 0;
    volumes.clear();
    overlaps.clear();
}

void TriggerSystem::SetCellSize(float value) {
    if (std::isfinite(value) && value > 0.0f) cellSize = value;
}

std::size_t TriggerSystem::VolumeCount() const {
    return volumes.size();
}

void TriggerSystem::Register(SphereTrigger& volume) {
    if (volume.serial != 0) return;
    volume.serial = nextSerial++;
    volumes.push_back(Entry{volume.serial, Handle<SphereTrigger>(&volume)});
}

void TriggerSystem::Unregister(SphereTrigger& volume) {
    const std::uint64_t serial = volume.serial;
    if (serial == 0) return;
    auto slot = std::lower_bound(volumes.begin(), volumes.end(), serial,
                                 [](const Entry& e, std::uint64_t s) { return e.Serial < s; });
    if (slot != volumes.end() && slot->Serial == serial) volumes.erase(slot);

    // Its pairs end now, while both objects can still hear it.
    std::vector<Pair> ended;
    std::erase_if(overlaps, [&](const Pair& p) {
        if (p.first != serial && p.second != serial) return false;
        ended.push_back(p);
        return true;
    });
    for (const Pair& p : ended) {
        // A pair found by the check that is sending its notices now, whose enter is still to
        // come, was never announced: it ends silently.
        if (dispatching && std::binary_search(dispatching->begin() + static_cast<std::ptrdiff_t>(dispatchNext),
                                              dispatching->end(), p))
            continue;
        SphereTrigger* a = p.first == serial ? &volume : Volume(p.first);
        SphereTrigger* b = p.second == serial ? &volume : Volume(p.second);
        if (a && b) Notify(*a, *b, false);
    }
}

SphereTrigger* TriggerSystem::Volume(std::uint64_t serial) const {
    auto slot = std::lower_bound(volumes.begin(), volumes.end(), serial,
                                 [](const Entry& e, std::uint64_t s) { return e.Serial < s; });
    if (slot == volumes.end() || slot->Serial != serial) return nullptr;
    return slot->Volume.Get();
}

void TriggerSystem::Check() {
    spheres.clear();
    cells.clear();
    found.clear();
    std::vector<std::uint32_t> oversize;

    for (const Entry& entry : volumes) {
        SphereTrigger* v = entry.Volume.Get();
        if (!v) continue;
        Sphere s{};
        s.Center = v->WorldCenter();
        s.Radius = v->WorldRadius();
        s.Serial = entry.Serial;
        s.Object = &v->GetGameObject();
        if (!std::isfinite(s.Center.x) || !std::isfinite(s.Center.y) || !std::isfinite(s.Center.z) ||
            !std::isfinite(s.Radius))
            continue;  // a broken transform overlaps nothing
        s.MinX = CellOf(s.Center.x - s.Radius, cellSize);
        s.MinZ = CellOf(s.Center.z - s.Radius, cellSize);
        s.MaxX = CellOf(s.Center.x + s.Radius, cellSize);
        s.MaxZ = CellOf(s.Center.z + s.Radius, cellSize);
        const auto index = static_cast<std::uint32_t>(spheres.size());
        spheres.push_back(s);
        if (s.MaxX - s.MinX >= MaxCellsPerAxis || s.MaxZ - s.MinZ >= MaxCellsPerAxis) {
            oversize.push_back(index);
            continue;
        }
        for (std::int64_t cx = s.MinX; cx <= s.MaxX; ++cx)
            for (std::int64_t cz = s.MinZ; cz <= s.MaxZ; ++cz) cells.push_back(CellEntry{CellKey(cx, cz), index});
    }

    auto test = [this](std::uint32_t i, std::uint32_t j) {
        const Sphere& a = spheres[i];
        const Sphere& b = spheres[j];
        if (a.Object == b.Object) return;
        const glm::vec3 d = a.Center - b.Center;
        const float reach = a.Radius + b.Radius;
        if (glm::dot(d, d) <= reach * reach) found.emplace_back(std::min(a.Serial, b.Serial), std::max(a.Serial, b.Serial));
    };

    std::sort(cells.begin(), cells.end(), [](const CellEntry& a, const CellEntry& b) {
        return a.Cell != b.Cell ? a.Cell < b.Cell : a.Index < b.Index;
    });
    for (std::size_t begin = 0; begin < cells.size();) {
        std::size_t end = begin + 1;
        while (end < cells.size() && cells[end].Cell == cells[begin].Cell) ++end;
        for (std::size_t x = begin; x < end; ++x)
            for (std::size_t y = x + 1; y < end; ++y) {
                const Sphere& a = spheres[cells[x].Index];
                const Sphere& b = spheres[cells[y].Index];
                if (CellKey(std::max(a.MinX, b.MinX), std::max(a.MinZ, b.MinZ)) != cells[begin].Cell) continue;
                test(cells[x].Index, cells[y].Index);
            }
        begin = end;
    }
    for (std::uint32_t big : oversize)
        for (std::uint32_t other = 0; other < spheres.size(); ++other) {
            if (other == big) continue;
            const bool otherBig = std::binary_search(oversize.begin(), oversize.end(), other);
            if (otherBig && other < big) continue;  // that pair is tested from the other side
            test(big, other);
        }

    std::sort(found.begin(), found.end());
    exits.clear();
    enters.clear();
    std::set_difference(overlaps.begin(), overlaps.end(), found.begin(), found.end(), std::back_inserter(exits));
    std::set_difference(found.begin(), found.end(), overlaps.begin(), overlaps.end(), std::back_inserter(enters));
    if (exits.empty() && enters.empty()) return;
    overlaps.swap(found);

    // Notices may disable or destroy volumes (which ends their pairs at once) or add new ones;
    // each notice is checked against the pair's state at the moment it is sent.
    const std::vector<Pair> leaving = exits;
    const std::vector<Pair> coming = enters;
    for (const Pair& p : leaving) {
        SphereTrigger* a = Volume(p.first);
        SphereTrigger* b = Volume(p.second);
        if (a && b) Notify(*a, *b, false);
    }
    dispatching = &coming;
    for (std::size_t i = 0; i < coming.size(); ++i) {
        dispatchNext = i + 1;
        const Pair& p = coming[i];
        if (!std::binary_search(overlaps.begin(), overlaps.end(), p)) continue;
        SphereTrigger* a = Volume(p.first);
        SphereTrigger* b = Volume(p.second);
        if (a && b) Notify(*a, *b, true);
    }
    dispatching = nullptr;
}

void TriggerSystem::Notify(SphereTrigger& a, SphereTrigger& b, bool enter) {
    Handle<GameObject> first(&a.GetGameObject());
    Handle<GameObject> second(&b.GetGameObject());
    auto tell = [enter](const Handle<GameObject>& self, const Handle<GameObject>& other) {
        GameObject* me = self.Get();
        if (!me) return;
        std::vector<Handle<Component>> parts;
        for (Component* c : me->GetAllComponents()) parts.emplace_back(c);
        for (auto& part : parts) {
            Component* c = part.Get();
            GameObject* them = other.Get();
            if (!c || !them) continue;
            try {
                if (enter)
                    c->OnTriggerEnter(*them);
                else
                    c->OnTriggerExit(*them);
            } catch (const std::exception& e) {
                Log::Error(std::string(enter ? "OnTriggerEnter" : "OnTriggerExit") + " of '" + me->GetName() +
                           "': " + e.what());
            }
        }
    };
    tell(first, second);
    tell(second, first);
}

}  // namespace sw
