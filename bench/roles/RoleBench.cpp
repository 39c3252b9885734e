// Player roles under load:
//   RoleFrame   one frame (1/60 s) of 100 remote roles, each receiving a movement report every
//               0.1 s (staggered over the frames), and a local role moving under a held stick
//               at 50 fixed steps per second; every role is made from the game's role template
//               (animator, form, footsteps, hand point) on the island's terrain, under the scene's camera.
//               Goal: under 5% of a 16.6 ms frame on one core.
// After the run the goal is printed with the measured figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Protocol.pb.h"
#include "app/IslandScene.h"
#include "audio/SoundTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/ui/UiRegistry.h"
#include "platform/world/Camera.h"
#include "platform/world/MeshAsset.h"
#include "platform/world/TerrainComponent.h"
#include "world/GameScene.h"
#include "world/Role.h"

namespace {

constexpr int RemoteRoles = 100;
constexpr double FrameDt = 1.0 / 60.0;

// Hands every remote role a report every 0.1 s (each on its own frame of the six) and holds the
// local role's stick on every fixed step, as the joystick does.
class Driver : public sw::Component {
public:
    std::vector<sw::Role*> remotes;
    sw::Role* local = nullptr;

protected:
    void FixedUpdate() override {
        float t = static_cast<float>(GetTime().FixedTime());
        local->LocalMove({std::cos(t * 0.3f), std::sin(t * 0.3f)});
    }
    void Update() override {
        ++frame;
        for (std::size_t i = 0; i < remotes.size(); ++i) {
            if ((frame + static_cast<long>(i)) % 6 != 0) continue;
            sw::Role& role = *remotes[i];
            glm::vec3 at = role.GetTransform().Position();
            float angle = static_cast<float>(frame) * 0.01f + static_cast<float>(i);
            protocol::OpMove op;
            op.set_x(at.x);
            op.set_y(at.z);
            op.set_velocityx(4.0f * std::cos(angle));
            op.set_velocityy(4.0f * std::sin(angle));
            role.Move(op);
        }
    }

private:
    long frame = 0;
};

struct Room {
    std::unique_ptr<sw::Engine> engine = std::make_unique<sw::Engine>();
    Driver* driver = nullptr;

    Room() {
        sw::RegisterUi(*engine);
        sw::RegisterSoundTypes(*engine);
        sw::IslandScene::RegisterComponentTypes(*engine);
        sw::RegisterMeshes(*engine);
        engine->GetTime().SetFixedDeltaTime(0.02);
        sw::World& world = engine->GetWorld();
        // The island's ground and the scene's camera, as the room has them.
        world.CreateGameObject("Terrain").AddComponent<sw::TerrainComponent>();
        world.CreateGameObject("Camera").AddComponent<sw::Camera>().Main = true;
        // The scene controller is only the roles' owner here: it never starts (no hub).
        sw::GameObject& sceneObject = world.CreateGameObject("GameScene");
        sceneObject.SetActive(false);
        sw::GameScene& scene = sceneObject.AddComponent<sw::GameScene>();
        auto role = engine->GetResources().Load<sw::Template>(sw::GameScene::RoleTemplate);
        driver = &world.CreateGameObject("Driver").AddComponent<Driver>();
        for (int i = 0; i <= RemoteRoles; ++i) {
            sw::GameObject* object = world.Instantiate(role);
            protocol::EntityData data;
            data.set_id(100 + i);
            data.set_name("role " + std::to_string(i));
            data.set_resname(i % 4 == 0 ? "zombie" : "role");
            data.set_posx(20.0f + static_cast<float>(i % 10) * 20.0f);
            // NOLINTNEXTLINE(bugprone-integer-division): rows of ten; the whole quotient is the row.
            data.set_posy(20.0f + static_cast<float>(i / 10) * 20.0f);
            data.set_speed(4.0f);
            auto* entity = object->GetComponent<sw::Role>();
            entity->Init(scene, data);
            if (i == RemoteRoles)
                driver->local = entity;
            else
                driver->remotes.push_back(entity);
        }
        for (int i = 0; i < 60; ++i) engine->Step(FrameDt);  // past every first-frame set-up
    }
};

void RoleFrame(benchmark::State& state) {
    Room room;
    for (auto _ : state) room.engine->Step(FrameDt);
    state.SetItemsProcessed(state.iterations() * (RemoteRoles + 1));
}
BENCHMARK(RoleFrame)->Unit(benchmark::kMicrosecond);

std::map<std::string, double> nanosPerCall;

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) nanosPerCall[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3;
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double frameMs = nanosPerCall["RoleFrame"] / 1e6;
    const double share = frameMs / 16.6 * 100.0;
    std::printf("goal: 100 remote roles and a local role under 5%% of a 16.6 ms frame: %.3f ms = %.2f%% (%s)\n",
                frameMs, share, share < 5.0 ? "met" : "missed");
    return 0;
}
