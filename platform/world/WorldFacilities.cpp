// The world layer's registration with an engine.
#include "platform/world/WorldFacilities.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/terrain/Heightmap.h"
#include "platform/world/Animator.h"
#include "platform/world/AnimatorController.h"
#include "platform/world/AnimatorSystem.h"
#include "platform/world/Camera.h"
#include "platform/world/GroundRing.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/SphereTrigger.h"
#include "platform/world/TerrainComponent.h"
#include "platform/world/TriggerSystem.h"

namespace sw {

void RegisterWorld(Engine& engine) {
    ComponentRegistry& types = engine.GetComponentTypes();
    if (types.Has("SphereTrigger")) return;
    types.Register<TerrainComponent>("Terrain");
    types.Register<SphereTrigger>("SphereTrigger");
    types.Register<Animator>("Animator");
    types.Register<ParticleSystem>("ParticleSystem");
    types.Register<Camera>("Camera");
    types.Register<GroundRing>("GroundRing");

    Resources& resources = engine.GetResources();
    resources.RegisterKind<Heightmap>(
        {".height"}, [](const Bytes& bytes, const std::string& path) -> std::shared_ptr<const Heightmap> {
            std::string error;
            auto map = Heightmap::Parse(std::span<const std::uint8_t>(bytes), &error);
            if (!map) {
                Log::Error("heightmap " + path + ": " + error);
                return nullptr;
            }
            return std::make_shared<const Heightmap>(std::move(*map));
        });
    resources.RegisterKind<AnimatorController>(
        {".json"}, [](const Bytes& bytes, const std::string& path) -> std::shared_ptr<const AnimatorController> {
            auto data = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            std::string error = "not JSON";
            std::optional<AnimatorController> controller;
            if (!data.is_discarded()) controller = AnimatorController::Parse(data, path, &error);
            if (!controller) {
                Log::Error("animator controller " + path + ": " + error);
                return nullptr;
            }
            return std::make_shared<const AnimatorController>(std::move(*controller));
        });

    // The systems exist from the start, so the trigger checks and the animators run in the
    // order of the phases however the first volume or animator appears.
    TriggerSystem::Of(engine);
    AnimatorSystem::Of(engine);
}

}  // namespace sw
