// The island scene "Island": its component types and its builder. The builder makes the
// terrain, the static nature resources of the island layout ("Config/map_init_cfg": one object
// named ResName-ID per resource at its point, with its sphere volume), the camera object that
// carries the game scene, and the screen layer with the way back to the lobby.
#pragma once

#include <string_view>

namespace sw {

class Engine;
class GameObject;
class World;

class IslandScene {
public:
    static constexpr std::string_view Name = "Island";

    // Registers the island's component types and the scene (replacing a placeholder).
    static void Register(Engine& engine);
    static void RegisterComponentTypes(Engine& engine);
    static void Build(Engine& engine);
    // Places the static resources of the layout under `root`; returns how many.
    static int PlaceStaticResources(World& world, GameObject& root);
};

}  // namespace sw
