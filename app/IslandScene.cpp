#include "app/IslandScene.h"

#include "PbCfg.pb.h"
#include "audio/SoundManager.h"
#include "config/Global.h"
#include "frontend/Loading.h"
#include "hud/GameMainUI.h"
#include "hud/HudLayout.h"
#include "hud/UIRoleTop.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/world/AnimatorSystem.h"
#include "platform/world/Camera.h"
#include "platform/world/SphereTrigger.h"
#include "platform/world/TerrainComponent.h"
#include "platform/world/WorldFacilities.h"
#include "screens/LayoutKit.h"
#include "world/AIAnimeState.h"
#include "world/AIEntity.h"
#include "world/AnimeController.h"
#include "world/BHAIActionDone.h"
#include "world/BHAIDeadDone.h"
#include "world/BHActionDone.h"
#include "world/BHAttackDone.h"
#include "world/BaseRes.h"
#include "world/CameraFollower.h"
#include "world/FlyProp.h"
#include "world/FlyPropSpear.h"
#include "world/FormComponent.h"
#include "world/GameScene.h"
#include "world/MoveComponent.h"
#include "world/Role.h"

namespace sw {

void IslandScene::RegisterComponentTypes(Engine& engine) {
    RegisterWorld(engine);
    engine.RegisterComponentType<Role>("Role");
    engine.RegisterComponentType<MoveComponent>("MoveComponent");
    engine.RegisterComponentType<AnimeController>("AnimeController");
    engine.RegisterComponentType<FormComponent>("FormComponent");
    AnimatorSystem::Of(engine).RegisterBehaviour<BHActionDone>("BHActionDone");
    AnimatorSystem::Of(engine).RegisterBehaviour<BHAttackDone>("BHAttackDone");
    engine.RegisterComponentType<AIEntity>("AIEntity");
    engine.RegisterComponentType<AIAnimeState>("AIAnimeState");
    engine.RegisterComponentType<FlyProp>("FlyProp");
    engine.RegisterComponentType<FlyPropSpear>("FlyPropSpear");
    AnimatorSystem::Of(engine).RegisterBehaviour<BHAIActionDone>("BHAIActionDone");
    AnimatorSystem::Of(engine).RegisterBehaviour<BHAIDeadDone>("BHAIDeadDone");
    engine.RegisterComponentType<BaseRes>("BaseRes");
    engine.RegisterComponentType<CameraFollower>("CameraFollower");
    engine.RegisterComponentType<UIRoleTop>("UIRoleTop");
}

void IslandScene::Register(Engine& engine) {
    RegisterComponentTypes(engine);
    engine.GetScenes().RegisterScene(std::string(Name), Build);
}

int IslandScene::PlaceStaticResources(World& world, GameObject& root) {
    const std::string* bytes = Global::Instance().GetCfgBytes("map_init_cfg");
    pbcfg::MapInitData layout;
    if (!bytes || !layout.ParseFromString(*bytes)) {
        Log::Error("island layout Config/map_init_cfg is missing or does not parse");
        return 0;
    }
    const auto* terrain = world.FindObjectOfType<TerrainComponent>();
    int placed = 0;
    for (const auto& record : layout.resources()) {
        // Named before the resource component wakes, so it reads its id from the name.
        GameObject& object = world.CreateGameObject(record.resname() + "-" + std::to_string(record.id()), &root);
        float ground = terrain ? terrain->SampleHeight(record.x(), record.y()) : 0.0f;
        object.GetTransform().SetPosition({record.x(), ground, record.y()});
        BaseRes& res = object.AddComponent<BaseRes>();
        res.ResType = record.res();
        res.MaxCount = record.maxcount();
        object.AddComponent<SphereTrigger>().SetRadius(record.radius());
        ++placed;
    }
    return placed;
}

void IslandScene::Build(Engine& engine) {
    World& world = engine.GetWorld();
    SoundManager::Create(world);

    world.CreateGameObject("Terrain").AddComponent<TerrainComponent>();
    // The placed resources: the generated layout (meshes, volumes, names ResName-ID), or, when
    // the build has none, bare resources made from the same map table.
    GameObject* resRoot = nullptr;
    if (engine.GetResources().Exists(LayoutTemplate)) resRoot = world.Instantiate(LayoutTemplate);
    if (!resRoot) {
        resRoot = &world.CreateGameObject("NatureResRoot");
        PlaceStaticResources(world, *resRoot);
    }

    // The scene's own object is the camera: it follows the local role, and its listener hears
    // the scene until the role has one.
    GameObject& sceneObject = world.CreateGameObject("GameScene");
    sceneObject.GetTransform().SetPosition({128.0f, 0.0f, 128.0f});
    Camera& camera = sceneObject.AddComponent<Camera>();
    camera.Main = true;
    // From the follower's 40 units up, a role (1.5 x its 2.1-unit model) covers about 80 pixels
    // at 1280 x 720 with this field of view (half that with the default 60 degrees).
    camera.FieldOfView = IslandScene::FieldOfView;
    sceneObject.AddComponent<CameraFollower>();
    sceneObject.AddComponent<AudioListener>();
    GameScene& scene = sceneObject.AddComponent<GameScene>();
    scene.tmpShipPrefab = engine.GetResources().Load<Template>(GameScene::RoleTemplate);
    scene.natureResRoot = resRoot->GetHandle();

    // The way back to the front-end goes through its loading screen.
    scene.Events.LeaveTo = [](Engine& target, std::string_view next) { Loading::LoadScene(target, std::string(next)); };
    // The screen layer over the world: the HUD, which subscribes to what the scene announces.
    GameObject& layer = LayoutKit::Layer(world, "Canvas");
    HudLayout::Build(world, layer);
    if (GameMainUI* hud = layer.GetComponentInChildren<GameMainUI>()) hud->Watch(scene);
    else Log::Error("the island's HUD has no GameMainUI");
}

}  // namespace sw
