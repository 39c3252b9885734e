// Switches a role between its human and its zombie form: the visible mesh, the animator's
// controller and the skeleton description, with the form-change sound and effect when the
// server announces a change. Template settings: "roleMeshInstance" (path of the human mesh
// object under the role), "zombieMeshPrefab" (template of the zombie mesh), "roleAvatar",
// "zombieAvatar" (the skeletons: model paths), "roleController", "zombieController".
#pragma once

#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace sw {

class Animator;
class GameObject;

class FormComponent : public Component {
public:
    static constexpr const char* ZombieEffect = "to_zombie_form";
    static constexpr const char* HumanEffect = "to_human_form";

    Handle<GameObject> roleMeshInstance;
    std::string zombieMeshPrefab;
    std::string roleAvatar, zombieAvatar;
    std::string roleController, zombieController;
    Handle<GameObject> zombieMeshInstance;
    glm::vec3 zombieLocalPosition{0.0f, -0.00403f, 0.0f};

    void Configure(const nlohmann::json& settings);

    pbcomm::ERoleForm Form() const { return curForm; }
    // FormZombie or FormHuman switches the form and its mesh; any other value changes nothing.
    // With `bEffect` the effect of the (resulting) form plays.
    void ChangeMesh(pbcomm::ERoleForm fType, bool bEffect);
    // The visible mesh and controller only; the form stays (the developer keys use these).
    void ShowRoleMesh();
    void ShowZombieMesh();
    // The skeleton description in use (a model path), empty before the first mesh is shown.
    const std::string& CurrentAvatar() const { return avatar; }

protected:
    void Awake() override;

private:
    void PlayFormEffect(pbcomm::ERoleForm form);
    void SetAnimation(const std::string& controller, const std::string& skeleton);

    std::string roleMeshPath;
    std::string avatar;
    pbcomm::ERoleForm curForm = pbcomm::FormNone;
    Handle<Animator> ani;
};

}  // namespace sw
