// The island's ground as a component of the scene: a heightmap placed with its grid origin at
// the object's world position (the object's rotation and scale are not applied). Game code
// finds it with TerrainComponent::Find(world) and asks SampleHeight(x, z).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/terrain/Heightmap.h"

namespace sw {

class TerrainComponent : public Component {
public:
    // The asset the island's terrain is generated into.
    static constexpr const char* DefaultHeightmap = "Terrain/island";

    // Settings: "heightmap" (resource path, default "Terrain/island"), loaded when the object wakes.
    void Configure(const nlohmann::json& settings);

    // Puts another heightmap under the terrain (null: flat ground at the object's height).
    void SetHeightmap(std::shared_ptr<const Heightmap> value) { heightmap = std::move(value); }
    const std::shared_ptr<const Heightmap>& GetHeightmap() const { return heightmap; }

    // World height of the ground at world (x, z): the object's height plus the heightmap's.
    float SampleHeight(float x, float z) const;

    // The first terrain made whose object is active, or none: a look-up in the engine's list of
    // terrains, not a search of the world (every entity asks until it has one, and a scene
    // without a terrain would otherwise be searched by every entity on every step).
    static TerrainComponent* Find(const World& world);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::string path = DefaultHeightmap;
    std::shared_ptr<const Heightmap> heightmap;
};

}  // namespace sw
