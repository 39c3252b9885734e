// The room as the driver shows it: entities, nature resources, dynamic resources waiting for
// their source, dead roles' lingering bodies, emptied-wood effects, thrown props, the camera,
// the local role and its current resource. Empty structures outside a room.
#pragma once

#include <nlohmann/json.hpp>

namespace sw {

class World;

class WorldQuery {
public:
    static nlohmann::json Describe(const World& world);
    // Whether an entity with `id` is registered in the room.
    static bool HasEntity(const World& world, int id);
};

}  // namespace sw
