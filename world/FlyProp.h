// A thrown prop in flight: it flies straight on along its throw direction at its kind's
// FlySpeed, 8.0 above the terrain as sampled where it was a step before, until the server ends
// the flight (FlyPropManager::Remove), which calls Destroy. The client tests no hits and no
// range. A component on the thrown prop's object ("Props/FlyProp/" + ResName).
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <glm/vec3.hpp>

namespace sw {

class FlyPropManager;
class GameScene;
class TerrainComponent;

class FlyProp : public Component {
public:
    // The flight height above the terrain, in world units.
    static constexpr float offsetHeight = 8.0f;

    // Throws `resp.Prop` for the role standing at `attackerPos`: the kind's thrown template
    // is created at the attacker's position plus the throw direction, with the template's own
    // rotation, initialised and registered with the scene's thrown props. None, logged, when
    // the prop has no configuration or no thrown template.
    static FlyProp* Throw(GameScene& gs, glm::vec3 attackerPos, const protocol::OpAttackResp& resp);

    FlyProp* Init(int flyPropID, glm::vec3 direction, const pbcfg::PropCfg& propCfg, GameScene& gs);
    // Ends the flight: the destroy effect, then the prop's object goes. `target` is the id of
    // the entity hit (0 for none); the plain prop does not use it.
    virtual void Destroy(int target);

    int ID() const { return id; }
    const pbcfg::PropCfg* Cfg() const { return cfg; }
    glm::vec3 Direction() const { return drt; }

protected:
    void Update() override;

    // The terrain height at (x, z); 0 without a terrain.
    float GroundHeight(float x, float z) const;
    // Plays a freshly created effect object through its ParticleEffect (particles, sounds, and
    // its own removal unless it loops or stays).
    static void PlayEffect(GameObject& effect);

    int id = 0;
    const pbcfg::PropCfg* cfg = nullptr;
    // The scene, through which the flight reaches the registries (the scene can go first).
    Handle<GameScene> world;
    glm::vec3 drt{0.0f, 0.0f, 1.0f};

private:
    mutable Handle<TerrainComponent> terrain;
};

}  // namespace sw
