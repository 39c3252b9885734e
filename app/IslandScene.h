// The island scene "Island": its component types and its builder. The builder makes the
// terrain, the static nature resources (the generated layout "Island/NatureResRoot", one object
// named ResName-ID per resource of the map table at its point), the camera object that carries
// the game scene, and the screen layer with the way back to the lobby.
#pragma once

#include <string_view>

namespace sw {

class Engine;
class GameObject;
class World;

class IslandScene {
public:
    static constexpr std::string_view Name = "Island";
    // The generated layout of the placed nature resources.
    static constexpr std::string_view LayoutTemplate = "Island/NatureResRoot";
    // The main camera's vertical field of view, degrees.
    static constexpr float FieldOfView = 27.0f;

    // Registers the island's component types and the scene (replacing a placeholder).
    static void Register(Engine& engine);
    static void RegisterComponentTypes(Engine& engine);
    static void Build(Engine& engine);
    // Without the generated layout: places bare resources (a BaseRes and its volume) from the
    // map table "Config/map_init_cfg" under `root`; returns how many.
    static int PlaceStaticResources(World& world, GameObject& root);
};

}  // namespace sw
