/*
 * Swaps a role's look between human and zombie. ChangeMesh records the form and calls the matching
 * Show method, which exchanges the meshes and then the animator's controller and skeleton path.
 * The human mesh is a lasting child that is only hidden, while the zombie mesh is created for each
 * change and destroyed on the way back.
 */
#include "world/FormComponent.h"

#include "audio/ParticleEffect.h"
#include "audio/SoundManager.h"
#include "config/Global.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/world/Animator.h"

namespace sw {

void FormComponent::Configure(const nlohmann::json& settings) {
    auto text = [&](const char* key, std::string& out) {
        // A missing key or a value that is not a string leaves the field as it was.
        if (auto it = settings.find(key); it != settings.end() && it->is_string()) out = it->get<std::string>();
    };
    text("roleMeshInstance", roleMeshPath);
    text("zombieMeshPrefab", zombieMeshPrefab);
    text("roleAvatar", roleAvatar);
    text("zombieAvatar", zombieAvatar);
    text("roleController", roleController);
    text("zombieController", zombieController);
}

// Configure has to run first, because the human mesh is looked up by the path it stores. A mesh
// instance that is already set wins over the path.
void FormComponent::Awake() {
    if (!roleMeshPath.empty() && !roleMeshInstance)
        if (GameObject* mesh = GetGameObject().Find(roleMeshPath)) roleMeshInstance = mesh->GetHandle();
    ani = Handle<Animator>(GetComponent<Animator>());
}

void FormComponent::ChangeMesh(pbcomm::ERoleForm fType, bool bEffect) {
    if (fType == pbcomm::FormZombie) {
        curForm = pbcomm::FormZombie;
        ShowZombieMesh();
    } else if (fType == pbcomm::FormHuman) {
        curForm = pbcomm::FormHuman;
        ShowRoleMesh();
    }
    // Plays for curForm, not fType: an unknown value replays the current form's effect, and before
    // the first change (FormNone) nothing plays.
    if (bEffect) PlayFormEffect(curForm);
}

void FormComponent::SetAnimation(const std::string& controller, const std::string& skeleton) {
    // An empty controller name keeps the animator's present one; the skeleton path is stored
    // regardless.
    if (Animator* a = ani.Get(); a && !controller.empty()) a->SetController(controller);
    avatar = skeleton;
}

void FormComponent::ShowRoleMesh() {
    if (GameObject* mesh = roleMeshInstance.Get()) mesh->SetActive(true);
    if (GameObject* zombie = zombieMeshInstance.Get()) Destroy(zombie);
    zombieMeshInstance = {};
    SetAnimation(roleController, roleAvatar);
}

void FormComponent::ShowZombieMesh() {
    // Removes an earlier zombie mesh at once, so showing the zombie twice in a row never leaves
    // two under the role.
    if (GameObject* old = zombieMeshInstance.Get()) GetWorld().DestroyImmediate(old);
    zombieMeshInstance = {};
    auto prefab = zombieMeshPrefab.empty() ? nullptr : GetEngine().GetResources().Load<Template>(zombieMeshPrefab);
    GameObject* zombie = prefab ? Instantiate(prefab, &GetGameObject()) : nullptr;
    if (!prefab && !zombieMeshPrefab.empty()) Log::Error("找不到" + zombieMeshPrefab);
    if (zombie) zombieMeshInstance = zombie->GetHandle();
    if (GameObject* mesh = roleMeshInstance.Get()) mesh->SetActive(false);
    SetAnimation(zombieController, zombieAvatar);
    if (zombie) {
        // The template is sized for the world; under the role it is divided by the role's scale.
        float roleScale = GetTransform().LocalScale().x;
        // Cancels the scale inherited from the role: a template scale of 1 under a role scaled by
        // 2 becomes 0.5, which is 1 in the world. Only x is read, so the role is taken to be
        // scaled evenly; a zero scale is skipped to avoid dividing by it.
        if (roleScale != 0.0f) zombie->GetTransform().SetLocalScale(prefab->Root().Scale / roleScale);
        zombie->GetTransform().SetLocalPosition(zombieLocalPosition);
    }
}

void FormComponent::PlayFormEffect(pbcomm::ERoleForm form) {
    const char* effect = nullptr;
    ESound sound{};
    if (form == pbcomm::FormZombie) {
        effect = ZombieEffect;
        sound = ESound::FormToZombie;
    } else if (form == pbcomm::FormHuman) {
        effect = HumanEffect;
        sound = ESound::FormToHuman;
    } else {
        return;
    }
    glm::vec3 at = GetTransform().Position();
    // The sound comes before the template lookup, so it plays even when the effect has no
    // template.
    if (SoundManager* sounds = SoundManager::Instance()) sounds->Play(sound, at);
    auto prefab = Global::GetEffectPrefab(effect, GetEngine().GetResources());
    if (!prefab) return;
    // Created without a parent, so the effect stays where the change happened while the role moves
    // on.
    GameObject* object = Instantiate(prefab, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!object) return;
    if (ParticleEffect* particle = object->GetComponent<ParticleEffect>()) particle->Play();
}

}  // namespace sw
