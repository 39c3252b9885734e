#include "world/TargetMarker.h"

#include <algorithm>

#include "config/Global.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/world/Camera.h"
#include "platform/world/GroundRing.h"
#include "platform/world/SphereTrigger.h"
#include "world/BaseRes.h"
#include "world/GameScene.h"
#include "world/Role.h"

namespace sw {

namespace {

constexpr float kLabelSize = 24;
constexpr Color kLabelColor{1.0f, 0.93f, 0.62f, 1};

}  // namespace

std::string TargetMarker::DisplayName(pbcomm::EResType type) { return DisplayName(Global::Instance(), type); }

std::string TargetMarker::DisplayName(const Global& tables, pbcomm::EResType type) {
    const pbcfg::NatureResCfg* rule = tables.ResMng.GetTypeCfg(type);
    return rule && !rule->name().empty() ? rule->name() : pbcomm::EResType_Name(type);
}

float TargetMarker::RingRadius(float volumeRadius) {
    // Inside the volume the role stands in, a little out from what it rings; never a speck.
    return std::clamp(volumeRadius * 0.55f, 0.9f, 5.6f);
}

void TargetMarker::Awake() {
    World& world = GetWorld();
    GameObject& ringObj = world.CreateGameObject("TargetRing");
    ring = Handle<GroundRing>(ringObj.AddComponent<GroundRing>());
    ringObject = ringObj.GetHandle();
    // A screen layer of its own, drawn under the HUD's (sorting order below the HUD's 0).
    GameObject& layer = world.CreateGameObject("TargetLabelLayer");
    auto& layerRect = layer.AddComponent<RectTransform>();
    layerRect.Layout.AnchorMin = {0, 0};
    layerRect.Layout.AnchorMax = {1, 1};
    layerRect.Layout.SizeDelta = {0, 0};
    layer.AddComponent<Canvas>().SortingOrder = -1;
    labelLayer = layer.GetHandle();
    GameObject& labelObj = world.CreateGameObject("TargetName", &layer);
    auto& rect = labelObj.AddComponent<RectTransform>();
    rect.Layout.AnchorMin = rect.Layout.AnchorMax = {0, 0};
    rect.Layout.Pivot = {0, 0.5f};
    rect.Layout.SizeDelta = {220, 36};
    Text& text = labelObj.AddComponent<Text>();
    text.FontSize = kLabelSize;
    text.Color = kLabelColor;
    text.Alignment = ETextAlign::MiddleLeft;
    label = Handle<Text>(text);
    Hide();
}

void TargetMarker::Hide() {
    markedId = 0;
    if (GameObject* o = ringObject.Get()) o->SetActive(false);
    if (Text* t = label.Get()) t->GetGameObject().SetActive(false);
}

void TargetMarker::LateUpdate() {
    const GameScene* scene = GetComponent<GameScene>();
    const Role* role = scene ? scene->LocalRole() : nullptr;
    const BaseRes* res = role ? &role->CurRes() : nullptr;
    if (!res || res == &BaseRes::DefaultLoess() || res->ResID == 0) {
        Hide();
        return;
    }
    GameObject* ringObj = ringObject.Get();
    GroundRing* groundRing = ring.Get();
    if (!ringObj || !groundRing) return;
    const glm::vec3 at = res->GetTransform().Position();
    const SphereTrigger* volume = res->GetComponent<SphereTrigger>();
    groundRing->Radius = RingRadius(volume ? volume->WorldRadius() : 1.5f);
    ringObj->GetTransform().SetPosition(at);
    ringObj->SetActive(true);
    markedId = res->ResID;
    Text* text = label.Get();
    const Camera* camera = Camera::FindMain(GetWorld());
    if (!text || !camera) return;
    // Beside the ring, on its right, a little above the ground.
    const glm::vec3 screen = camera->WorldToScreenPoint(at + glm::vec3(groundRing->Radius + 0.4f, 0.6f, 0));
    if (screen.z <= 0) {
        text->GetGameObject().SetActive(false);
        return;
    }
    text->Value = DisplayName(res->ResType);
    if (auto* rect = text->GetComponent<RectTransform>()) rect->SetScreenPosition({screen.x, screen.y});
    text->GetGameObject().SetActive(true);
}

void TargetMarker::OnDestroy() {
    if (GameObject* o = ringObject.Get()) Destroy(o);
    if (GameObject* o = labelLayer.Get()) Destroy(o);
}

}  // namespace sw
