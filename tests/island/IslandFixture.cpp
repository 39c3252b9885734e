#include "tests/island/IslandFixture.h"

#include "app/IslandScene.h"
#include "audio/SoundTypes.h"
#include "frontend/FrontendScenes.h"
#include "hud/GameMainUI.h"
#include "net/BuildSettings.h"
#include "net/Client.h"
#include "platform/core/Resources.h"
#include "platform/headless/HeadlessRunner.h"
#include "platform/ui/UiRegistry.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/TerrainComponent.h"
#include "screens/MsgBoxManager.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/Role.h"

#include <fstream>
#include <limits>

namespace sw::test {

std::filesystem::path IslandFixture::assetCopy;

namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream truncates a file that exists and closes at the end of the statement, so
    // the text is on disk before an engine reads it.
    std::ofstream(file) << text;
}

}  // namespace

void IslandFixture::SetUpTestSuite() {
    // The process id keeps test processes running side by side out of each other's copy.
    assetCopy = std::filesystem::temp_directory_path() / ("sw_island_assets_" + std::to_string(::getpid()));
    // A recursive copy without an overwrite option fails on files that already exist, so a
    // leftover directory has to go first.
    std::filesystem::remove_all(assetCopy);
    std::filesystem::copy(Resources::DefaultRoot(), assetCopy, std::filesystem::copy_options::recursive);
    // Templates of the test's own, replacing the content's where they exist.
    Write(assetCopy / "Entity/role.json", R"({"name": "role", "components": [
        {"type": "Role", "heightOffset": 0.5, "uiTopHeight": 3},
        {"type": "SphereTrigger", "radius": 0.5}]})");
    Write(assetCopy / "Entity/wolf.json", R"({"name": "wolf", "components": [
        {"type": "AIEntity", "heightOffset": 0.25, "uiTopHeight": 2}]})");
    Write(assetCopy / "NatureRes/rabbit_meat.json", R"({"name": "rabbit_meat", "components": [{"type": "BaseRes"}]})");
    Write(assetCopy / "Effect/wood.json", R"({"name": "wood", "rotation": [0, 45, 0]})");
}

void IslandFixture::TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(assetCopy, ignored);
}

void IslandFixture::SetUp() {
    FrontendFixture::SetUp();
    runner.reset();
    engine.reset();
    EngineOptions options;
    options.AssetDir = assetCopy;
    engine = std::make_unique<Engine>(options);
    RegisterUi(*engine);
    RegisterSoundTypes(*engine);
    RegisterMsgBoxTypes(*engine);
    BuildSettings settings;
    settings.WebServiceBase = gate->Base();
    settings.DefaultGateAddress = gate->Address();
    settings.NetSim = netSim;
    FrontendScenes::RegisterAll(*engine, settings);
    RegisterMeshes(*engine);
    IslandScene::Register(*engine);
    runner = std::make_unique<HeadlessRunner>(*engine);
}

protocol::EntityData IslandFixture::Entity(int id, const std::string& resName, float x, float z,
                                           const std::string& name) {
    protocol::EntityData data;
    data.set_id(id);
    data.set_resname(resName);
    data.set_name(name);
    data.set_posx(x);
    // The protocol's ground plane is x and y, so the world's z travels as posy.
    data.set_posy(z);
    data.set_speed(4.0f);
    return data;
}

void IslandFixture::EnterIsland(const protocol::GameDataResp& data) {
    gatemsg::RoleData player;
    player.set_playername("海风");
    player.set_curblood(100);
    player.set_hunger(100);
    player.set_thirst(100);
    EnterLobby(player);
    Client::Instance()->SetLocalRole(data.roledata().id());
    GetEngine().GetScenes().LoadScene(IslandScene::Name);
    ASSERT_TRUE(StepUntilScene(IslandScene::Name));
    // Arrivals are made in the frame that dispatches them: the scene's budget is wall time, and
    // on a loaded machine it would put some off to a later frame than the test steps to (the
    // arrival tests set a budget of their own).
    Scene().SetSpawnBudget(std::numeric_limits<double>::infinity());
    // Flat ground at GroundY under everything placed from now on.
    auto* terrain = GetWorld().FindObjectOfType<TerrainComponent>();
    ASSERT_NE(terrain, nullptr);
    terrain->SetHeightmap(nullptr);
    terrain->GetTransform().SetPosition({0, GroundY, 0});
    ASSERT_TRUE(Expect(protocol::ReqGameData)) << "the scene did not ask for the game data";
    Reply(protocol::ReqGameData, data);
    Deliver();
    ASSERT_NE(Scene().LocalRole(), nullptr);
}

void IslandFixture::EnterIsland(float x, float z) {
    protocol::GameDataResp data;
    *data.mutable_roledata() = Entity(LocalId, "role", x, z, "海风");
    EnterIsland(data);
}

GameScene& IslandFixture::Scene() { return *GetWorld().FindObjectOfType<GameScene>(); }

GameMainUI* IslandFixture::MainUI() { return GetWorld().FindObjectOfType<GameMainUI>(); }

BaseEntity* IslandFixture::Registered(int id) { return Scene().EntityMng().Get(id); }

Role* IslandFixture::RoleOf(int id) { return Scene().EntityMng().Get<Role>(id); }

// Arrivals and removals travel in one event, so Spawn({}, {20}) only removes entity 20.
void IslandFixture::Spawn(const std::vector<protocol::EntityData>& list, const std::vector<int>& removed) {
    protocol::EntityDataList aoi;
    for (const auto& e : list) *aoi.add_list() = e;
    for (int id : removed) aoi.add_removedlist(id);
    SendEvent(protocol::EvtUpdateAOIEntitys, aoi);
}

}  // namespace sw::test
