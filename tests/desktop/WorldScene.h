// A populated piece of the island built through the world layer alone (no game logic): the
// generated terrain and resource layout, the camera placed as the game's follower places it
// (40 units above the local role, 60 degrees down, tan(30 deg) x 40 behind), the local role next
// to a tree with an axe in its hand, another role walking, two creatures, a spear in flight, an
// emptied tree's stump and chips, and labels that follow their owners through the camera.
#pragma once

#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include "screens/LayoutKit.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/world/Animator.h"
#include "platform/world/Camera.h"
#include "platform/world/ParticleSystem.h"
#include "platform/world/TerrainComponent.h"

namespace sw::test {

// The island's field of view: a role (1.5 x the 2.1-unit model) covers about 90 pixels from head
// to feet at 1280 x 720, seen from the follower's 40 units up at 60 degrees down.
constexpr float kIslandFieldOfView = 27.0f;
constexpr float kCameraHeight = 40.0f;

// Keeps a screen text over a world object, as an overhead label does: projected every frame.
class FollowLabel : public Component {
public:
    Handle<GameObject> Owner;
    float Height = 3.6f;

protected:
    void LateUpdate() override {
        GameObject* owner = Owner.Get();
        const Camera* camera = Camera::FindMain(GetWorld());
        auto* rect = GetComponent<RectTransform>();
        if (!owner || !camera || !rect) return;
        const glm::vec3 at = camera->WorldToScreenPoint(owner->GetTransform().Position() + glm::vec3(0, Height, 0));
        rect->SetScreenPosition({at.x, at.y});
    }
};

struct WorldScene {
    GameObject* Camera = nullptr;
    GameObject* LocalRole = nullptr;
    GameObject* OtherRole = nullptr;
    GameObject* Axe = nullptr;
    GameObject* Spear = nullptr;
    GameObject* Stump = nullptr;
    std::vector<GameObject*> Creatures;
    std::vector<std::string> CreatureNames;
    GameObject* Tree = nullptr;
    std::vector<Text*> Labels;

    static float Ground(World& world, float x, float z) {
        const auto* terrain = world.FindObjectOfType<TerrainComponent>();
        return terrain ? terrain->SampleHeight(x, z) : 0.0f;
    }

    // Puts the camera where the follower keeps it for a role standing at `role`, with the role
    // as its focus (what stands in between fades).
    void PlaceCamera(glm::vec3 role) const {
        const float zOffset = std::tan(glm::radians(30.0f)) * kCameraHeight;
        Camera->GetTransform().SetPosition(role + glm::vec3(0, kCameraHeight, -zOffset));
        Camera->GetTransform().SetEulerAngles({60, 0, 0});
        Camera->GetComponent<sw::Camera>()->Focus = role;
    }

    static GameObject& MakeCamera(World& world) {
        GameObject& object = world.CreateGameObject("GameScene");
        auto& camera = object.AddComponent<sw::Camera>();
        camera.Main = true;
        camera.FieldOfView = kIslandFieldOfView;
        return object;
    }

    GameObject* Place(World& world, const std::string& path, float x, float z, float yaw) {
        GameObject* object = world.Instantiate(path);
        if (!object) return nullptr;
        object->GetTransform().SetPosition({x, Ground(world, x, z), z});
        object->GetTransform().SetEulerAngles({0, yaw, 0});
        return object;
    }

    void Label(World& world, GameObject& layer, GameObject& owner, const std::string& name, Color colour, float height) {
        Text& text = LayoutKit::Label(world, "Top" + std::to_string(Labels.size()), layer,
                                      Anchors::At({0, 0}, {200, 36}), name, 24, colour);
        auto& follow = text.GetGameObject().AddComponent<FollowLabel>();
        follow.Owner = owner.GetHandle();
        follow.Height = height;
        Labels.push_back(&text);
    }

    // More players and creatures walking around the local role, within the camera's view.
    void AddCrowd(World& world, int roles, int creatures) {
        if (!LocalRole) return;
        const glm::vec3 centre = LocalRole->GetTransform().Position();
        const char* kinds[] = {"Entity/wolf", "Entity/rabbit", "Entity/boar", "Entity/deer"};
        for (int i = 0; i < roles + creatures; ++i) {
            // A sunflower spiral: evenly spread, the same every run.
            const float angle = static_cast<float>(i) * 2.39996f;
            const float radius = 3.0f + 1.9f * std::sqrt(static_cast<float>(i + 1));
            const float px = centre.x + radius * std::cos(angle), pz = centre.z + 0.6f * radius * std::sin(angle) + 3.0f;
            const bool role = i < roles;
            GameObject* object = Place(world, role ? "Entity/role" : kinds[i % 4], px, pz, static_cast<float>(i * 47 % 360));
            if (!object) continue;
            if (auto* animator = object->GetComponent<Animator>()) {
                animator->SetBool("IsMove", true);
                animator->SetBool("IsRun", i % 3 == 0);
            }
            if (role) {
                if (GameObject* hand = object->Find("Body/HandPoint")) world.Instantiate("Props/HandProp/wood_club", hand);
            } else {
                Creatures.push_back(object);
            }
        }
    }

    // Resources around the local role, within the camera's view: trees, rocks and bushes on a
    // spiral of their own (a busy view for the bench).
    void AddScenery(World& world, int count) {
        if (!LocalRole) return;
        const glm::vec3 centre = LocalRole->GetTransform().Position();
        const char* kinds[] = {"NatureRes/tree", "NatureRes/rock", "NatureRes/fruit_bush", "NatureRes/tree"};
        for (int i = 0; i < count; ++i) {
            const float angle = static_cast<float>(i) * 2.39996f + 1.2f;
            const float radius = 5.0f + 2.6f * std::sqrt(static_cast<float>(i + 1));
            Place(world, kinds[i % 4], centre.x + 1.3f * radius * std::cos(angle),
                  centre.z + 0.75f * radius * std::sin(angle) + 2.0f, static_cast<float>(i * 71 % 360));
        }
    }

    // Everything; `withLayout` false leaves the resources out (bare ground for colour probes).
    void Build(Engine& engine, bool withLayout = true) {
        World& world = engine.GetWorld();
        world.CreateGameObject("Terrain").AddComponent<TerrainComponent>();
        Camera = &MakeCamera(world);
        GameObject* root = withLayout ? world.Instantiate("Island/NatureResRoot") : nullptr;
        // The local role stands beside the first tree of the layout (or mid-island without one).
        glm::vec3 treeAt{128, 0, 128};
        if (root) {
            for (GameObject* child : root->GetChildren()) {
                if (child->GetName().rfind("tree-", 0) == 0) {
                    Tree = child;
                    treeAt = child->GetTransform().Position();
                    break;
                }
            }
        }
        const float x = treeAt.x - 2.5f, z = treeAt.z - 1.0f;
        LocalRole = Place(world, "Entity/role", x, z, 70);
        if (LocalRole) {
            if (GameObject* hand = LocalRole->Find("Body/HandPoint")) Axe = world.Instantiate("Props/HandProp/stone_axe", hand);
            if (auto* animator = LocalRole->GetComponent<Animator>()) {
                animator->SetBool("IsAction", true);
                animator->SetInteger("ActionType", 2);  // chopping
            }
        }
        OtherRole = Place(world, "Entity/role", x - 7, z + 5, 140);
        if (OtherRole)
            if (auto* animator = OtherRole->GetComponent<Animator>()) animator->SetBool("IsMove", true);
        for (const auto& [kind, dx, dz, name] :
             {std::tuple{"Entity/wolf", 8.0f, 6.0f, "野狼"}, std::tuple{"Entity/rabbit", -9.0f, -4.0f, "兔子"}}) {
            if (GameObject* creature = Place(world, kind, x + dx, z + dz, 220)) {
                if (auto* animator = creature->GetComponent<Animator>()) animator->SetBool("IsMove", true);
                Creatures.push_back(creature);
                CreatureNames.push_back(name);
            }
        }
        // A spear in flight from the other role towards the wolf, 1.8 units above the ground.
        Spear = world.Instantiate("Props/FlyProp/stone_spear");
        if (Spear) {
            Spear->GetTransform().SetPosition({x + 1, Ground(world, x + 1, z + 5.5f) + 1.8f, z + 5.5f});
            Spear->GetTransform().SetEulerAngles({-10, 80, 0});
        }
        // An emptied tree: its stump and chips a few units to the right.
        Stump = Place(world, "Effect/wood", x + 6, z - 2, 0);
        PlaceCamera(LocalRole ? LocalRole->GetTransform().Position() : glm::vec3{x, Ground(world, x, z), z});

        GameObject& layer = LayoutKit::Layer(world, "Canvas");
        if (LocalRole) Label(world, layer, *LocalRole, "海风", Color::White(), 3.6f);
        if (OtherRole) Label(world, layer, *OtherRole, "远方", Color::White(), 3.6f);
        for (std::size_t i = 0; i < Creatures.size(); ++i)
            Label(world, layer, *Creatures[i], CreatureNames[i], Color{0.2f, 0.9f, 0.2f, 1}, 2.4f);
    }
};

}  // namespace sw::test
