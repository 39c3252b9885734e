// The terrain component: loads its heightmap through the resource store and samples it.
#include "platform/world/TerrainComponent.h"

#include "platform/core/Engine.h"
#include "platform/core/EngineServices.h"
#include "platform/core/World.h"

#include <vector>
#include "platform/core/Log.h"

namespace sw {

void TerrainComponent::Configure(const nlohmann::json& settings) {
    if (auto it = settings.find("heightmap"); it != settings.end() && it->is_string()) path = it->get<std::string>();
}

namespace {

// The engine's woken terrains, in the order they woke.
struct Terrains {
    std::vector<Handle<TerrainComponent>> List;
};

}  // namespace

TerrainComponent* TerrainComponent::Find(const World& world) {
    const auto* terrains = world.GetEngine().Services().Find<Terrains>();
    if (!terrains) return nullptr;
    for (const Handle<TerrainComponent>& handle : terrains->List)
        if (TerrainComponent* terrain = handle.Get(); terrain && terrain->GetGameObject().ActiveInHierarchy())
            return terrain;
    return nullptr;
}

void TerrainComponent::OnDestroy() {
    if (auto* terrains = GetEngine().Services().Find<Terrains>())
        std::erase_if(terrains->List, [this](const Handle<TerrainComponent>& t) { return !t || t.Get() == this; });
}

void TerrainComponent::Awake() {
    GetEngine().Services().Get<Terrains>().List.emplace_back(this);
    if (heightmap || path.empty()) return;
    heightmap = GetEngine().GetResources().Load<Heightmap>(path);
    if (!heightmap) Log::Error("Terrain: no heightmap at '" + path + "'");
}

float TerrainComponent::SampleHeight(float x, float z) const {
    const glm::vec3 origin = GetTransform().Position();
    if (!heightmap) return origin.y;
    // The map is sampled relative to the object: with the origin at (10, 2, 20), world (13, 24)
    // reads the map at (3, 4) and adds 2.
    return origin.y + heightmap->Height(x - origin.x, z - origin.z);
}

}  // namespace sw
