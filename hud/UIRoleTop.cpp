#include "hud/UIRoleTop.h"

#include "config/Global.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/world/Camera.h"
#include "world/AIEntity.h"
#include "world/BaseEntity.h"

#include <algorithm>
#include <cmath>

namespace sw {

namespace {

constexpr const char* HideStep = "HideInfoSmooth";

// One step of a critically damped spring towards `target` with the given smoothing time (the
// usual closed-form approximation of exp(-2t/smoothTime)); `velocity` carries over frames.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime, float dt) {
    if (dt <= 0.0f) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    glm::vec3 change = current - target;
    glm::vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
}

}  // namespace

UIRoleTop* UIRoleTop::Attach(BaseEntity& entity, const std::string& name) {
    auto prefab = Global::GetUITopPrefab(entity.GetEngine().GetResources());
    if (!prefab) return nullptr;
    GameObject* object = entity.Instantiate(prefab, entity.GetTransform().Position(), glm::quat(1, 0, 0, 0));
    UIRoleTop* top = object ? object->GetComponentInChildren<UIRoleTop>(true) : nullptr;
    if (!top) {
        Log::Error("UI/UITop has no UIRoleTop");
        if (object) entity.Destroy(object);
        return nullptr;
    }
    entity.uiTop = object->GetHandle();
    top->Init(entity, name, entity.uiTopHeight);
    if (dynamic_cast<AIEntity*>(&entity)) top->SetNameColor(Color{0, 1, 0, 1});
    return top;
}

UIRoleTop* UIRoleTop::Of(const BaseEntity& entity) {
    GameObject* object = entity.uiTop.Get();
    return object ? object->GetComponentInChildren<UIRoleTop>(true) : nullptr;
}

void UIRoleTop::Configure(const nlohmann::json& settings) {
    localX = settings.value("localX", localX);
    localY = settings.value("localY", localY);
}

void UIRoleTop::Awake() { FindParts(); }

void UIRoleTop::FindParts() {
    GameObject& self = GetGameObject();
    GameObject* root = self.Find("TopRoot");
    if (!root) {
        Log::Error("UIRoleTop: the label has no TopRoot");
        return;
    }
    topRoot = Handle<RectTransform>(root->GetComponent<RectTransform>());
    if (GameObject* name = root->Find("Name")) nameTxt = Handle<Text>(name->GetComponent<Text>());
    if (GameObject* info = root->Find("Info")) infoTxt = Handle<Text>(info->GetComponent<Text>());
}

UIRoleTop* UIRoleTop::Init(BaseEntity& e, const std::string& name, float uiTopHeight) {
    if (!topRoot) FindParts();
    const Camera* camera = GetEngine().IsPresented() ? MainCamera() : nullptr;
    if (RectTransform* root = topRoot.Get()) {
        if (camera) {
            glm::vec3 start = camera->WorldToScreenPoint(initPos);
            root->SetScreenPosition({start.x, start.y});
        }
        root->GetTransform().SetLocalScale({localX, localY, 0.0f});
    }
    owner = Handle<BaseEntity>(e);
    height = uiTopHeight;
    SetName(name);
    if (Text* info = infoTxt.Get()) info->GetGameObject().SetActive(false);
    return this;
}

void UIRoleTop::SetNameColor(Color c) {
    if (Text* text = nameTxt.Get()) text->Color = c;
}

void UIRoleTop::SetName(const std::string& name) {
    if (Text* text = nameTxt.Get()) text->Value = name;
}

void UIRoleTop::ShowInfo(const std::string& val, Color c) {
    Text* info = infoTxt.Get();
    if (!info) return;
    info->GetGameObject().SetActive(true);
    info->Color = c;
    info->Value = val;
    curInfoTxtColor = c;
    expColorPassTime = 0.0f;
    CancelInvoke(HideStep);
    InvokeRepeating(HideStep, [this] { HideInfoSmooth(); }, 0.5, 0.1);
}

void UIRoleTop::HideInfoSmooth() {
    Text* info = infoTxt.Get();
    if (!info) {
        CancelInvoke(HideStep);
        return;
    }
    float t = std::clamp(expColorPassTime, 0.0f, 1.0f);
    info->Color = Color{curInfoTxtColor.R, curInfoTxtColor.G, curInfoTxtColor.B, curInfoTxtColor.A * (1.0f - t)};
    expColorPassTime += 0.1f;
    if (expColorPassTime > 1.0f) {
        CancelInvoke(HideStep);
        info->GetGameObject().SetActive(false);
    }
}

const Camera* UIRoleTop::MainCamera() {
    // The scene's main camera rarely changes: it is looked up again only once the one found
    // last is gone, off or no longer the main one (a search of the world per label per frame
    // would cost more than the labels themselves).
    const Camera* cached = camera.Get();
    if (!cached || !cached->IsActiveAndEnabled() || !cached->Main) {
        Camera* found = Camera::FindMain(GetWorld());
        camera = found ? Handle<Camera>(found) : Handle<Camera>{};
        cached = found;
    }
    return cached;
}

void UIRoleTop::LateUpdate() {
    // Where the label stands on the screen matters only to the picture; in an engine nobody
    // watches the label keeps its texts and stays off the screen.
    if (!GetEngine().IsPresented()) {
        onScreen = false;
        return;
    }
    RectTransform* root = topRoot.Get();
    BaseEntity* entity = owner.Get();
    const Camera* camera = MainCamera();
    if (!root) return;
    if (!entity || !camera) {
        onScreen = false;
        root->GetGameObject().SetActive(false);
        return;
    }
    glm::vec3 head = entity->GetTransform().Position() + glm::vec3(0.0f, height, 0.0f);
    glm::vec3 target = camera->WorldToScreenPoint(head);
    glm::vec2 size = Screen::Size();
    onScreen = target.z > 0.0f && target.x >= 0.0f && target.x <= size.x && target.y >= 0.0f && target.y <= size.y;
    root->GetGameObject().SetActive(onScreen);
    glm::vec2 from = root->ScreenPosition();
    float dt = static_cast<float>(GetTime().DeltaTime());
    glm::vec3 next = SmoothDamp({from.x, from.y, 0.0f}, {target.x, target.y, 0.0f}, curVelocity, dt, dt);
    root->SetScreenPosition({next.x, next.y});
}

}  // namespace sw
