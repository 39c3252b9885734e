// The overhead label of an entity: its name and an info line that can flash a coloured text and
// fade it out. It lives on a screen layer; after every other per-frame update it projects the
// point `height` above its owner through the main camera and glides there, hidden while that
// point is behind the camera or off the screen (never, in an engine nobody watches:
// Engine::IsPresented). Template "UI/UITop": a screen layer carrying
// this component, with "TopRoot" (moved and scaled as a whole) holding the texts "Name" and
// "Info".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Color.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace sw {

class BaseEntity;
class Camera;
class RectTransform;
class Text;

class UIRoleTop : public Component {
public:
    // Where a new label is first placed: far from anything the camera sees.
    static constexpr glm::vec3 initPos{-999.0f, -999.0f, -999.0f};

    float localX = 0.5f;
    float localY = 0.5f;
    float height = 0.0f;

    // Makes `entity`'s label from the template "UI/UITop" and keeps it in the entity's uiTop;
    // creatures' names are green. None (logged) when the template is missing or broken.
    static UIRoleTop* Attach(BaseEntity& entity, const std::string& name);
    // The label of `entity`, if it has one.
    static UIRoleTop* Of(const BaseEntity& entity);

    // Settings: "localX", "localY".
    void Configure(const nlohmann::json& settings);
    UIRoleTop* Init(BaseEntity& e, const std::string& name, float uiTopHeight);
    void SetNameColor(Color c);
    void SetName(const std::string& name);
    void ShowInfo(const std::string& val, Color c);
    void HideInfoSmooth();

    BaseEntity* Owner() const { return owner.Get(); }
    RectTransform* TopRoot() const { return topRoot.Get(); }
    Text* NameText() const { return nameTxt.Get(); }
    Text* InfoText() const { return infoTxt.Get(); }
    // Shown this frame: the owner exists and its head is in front of the camera, on screen.
    bool IsOnScreen() const { return onScreen; }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    const Camera* MainCamera();
    void FindParts();

    Handle<RectTransform> topRoot;
    Handle<Text> nameTxt;
    Handle<Text> infoTxt;
    Handle<BaseEntity> owner;
    Handle<Camera> camera;
    Color curInfoTxtColor;
    float expColorPassTime = 0.0f;
    glm::vec3 curVelocity{0.0f};
    bool onScreen = false;
};

}  // namespace sw
