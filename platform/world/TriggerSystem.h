// The engine's trigger checks: after each fixed step (FixedStep phase) every registered sphere
// volume is tested against the others through a uniform grid on the ground plane (x, z), and
// the pairs that began or ceased to overlap are reported, exits before enters, each list in
// ascending order of the pair's (lower serial, higher serial). Each notice goes to every
// component of the object with the lower serial first, then to those of the other object.
//
// A volume that leaves the checks (disabled, deactivated, destroyed) reports the exits of its
// pairs at once, while both objects can still hear them. It lives on the hidden persistent
// object "[Triggers]", made on first use.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

#include <glm/vec3.hpp>

namespace sw {

class SphereTrigger;

class TriggerSystem : public Component {
public:
    static TriggerSystem& Of(Engine& engine);

    // Side of a grid cell in world units; volumes larger than a cell cover several.
    float CellSize() const { return cellSize; }
    void SetCellSize(float value);

    // One round of checks now (the FixedStep system calls this after each fixed step).
    void Check();

    std::size_t VolumeCount() const;
    // Pairs overlapping at the last check, as serials (lower, higher), ascending.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& Overlaps() const { return overlaps; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class SphereTrigger;
    using Pair = std::pair<std::uint64_t, std::uint64_t>;

    void Register(SphereTrigger& volume);
    void Unregister(SphereTrigger& volume);
    SphereTrigger* Volume(std::uint64_t serial) const;
    void Notify(SphereTrigger& lower, SphereTrigger& higher, bool enter);

    struct Entry {
        std::uint64_t Serial;
        Handle<SphereTrigger> Volume;
    };
    std::vector<Entry> volumes;  // ascending serial
    std::vector<Pair> overlaps;  // ascending
    std::uint64_t nextSerial = 1;
    float cellSize = 8.0f;
    SystemId system;
    // The enters being sent by Check, and the first of them not sent yet.
    const std::vector<Pair>* dispatching = nullptr;
    std::size_t dispatchNext = 0;

    // Scratch space kept between checks so a check allocates nothing once warmed up.
    struct Sphere {
        glm::vec3 Center;
        float Radius;
        std::uint64_t Serial;
        GameObject* Object;
        std::int64_t MinX, MinZ, MaxX, MaxZ;  // cells covered
    };
    struct CellEntry {
        std::int64_t Cell;
        std::uint32_t Index;
    };
    std::vector<Sphere> spheres;
    std::vector<CellEntry> cells;
    std::vector<Pair> found;
    std::vector<Pair> exits;
    std::vector<Pair> enters;
};

}  // namespace sw
