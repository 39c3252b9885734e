// Shows which resource the operate button will act on: a ring on the ground around the local
// role's current resource (Role::CurRes) and the resource's name beside it, on a screen layer
// of its own under the HUD. Nothing shows on bare ground (the default loess) or without a
// local role. A component of the game scene's object, added when the scene starts.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "pbcomm.pb.h"

namespace sw {

class BaseRes;
class Global;
class GameObject;
class GameScene;
class GroundRing;
class Text;

class TargetMarker : public Component {
public:
    // What the player reads beside the ring for a resource of `type`: its name in the nature
    // resource table (the operate button's hint reads the same), the type's own name without one.
    static std::string DisplayName(pbcomm::EResType type);
    static std::string DisplayName(const Global& tables, pbcomm::EResType type);
    // The ring's radius around a resource whose operating volume has `volumeRadius`.
    static float RingRadius(float volumeRadius);

    // The resource marked in the last frame (0: none).
    int MarkedResID() const { return markedId; }
    // The ring's object (inactive while nothing is marked) and the name's text.
    GameObject* RingObject() const { return ringObject.Get(); }
    Text* NameText() const { return label.Get(); }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Hide();

    Handle<GameObject> ringObject, labelLayer;
    Handle<GroundRing> ring;
    Handle<Text> label;
    int markedId = 0;
};

}  // namespace sw
