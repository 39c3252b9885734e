// What every server entity of a room shares (player roles and creatures): the server id, the
// death flag, placement on the terrain and the overhead label. A component of the entity's
// object; Role and AIEntity derive from it. Template settings: "heightOffset", "uiTopHeight".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <string>

namespace protocol {
class EntityData;
}

namespace sw {

class GameScene;
class TerrainComponent;

class BaseEntity : public Component {
public:
    int ID = 0;
    // Height of the object's origin above the ground.
    float heightOffset = 0.0f;
    // Height above the origin at which the overhead label hangs.
    float uiTopHeight = 2.0f;
    // The overhead label's object, made by the interface when the entity is announced; it goes
    // with the entity's death or destruction.
    Handle<GameObject> uiTop;
    bool IsDead = false;
    // The server's name and resource name of the entity, as it was created.
    std::string EntityName;
    std::string ResName;

    void Configure(const nlohmann::json& settings);

    // Initialise from the server's description; each kind does its own set-up and returns
    // itself (the base returns itself unchanged).
    virtual BaseEntity* Init(GameScene& world, const protocol::EntityData& data);
    // The entity dies; kinds call the base first.
    virtual void Dead();
    // It was hit: its meshes flash for a moment (MeshRendererBase::Flash).
    void FlashHit();

    // ID = id, then announces the entity to `scene`'s interface, which labels it with `name`.
    BaseEntity* Init(GameScene& scene, int id, const std::string& name);
    // (x, ground height at (x, z) + heightOffset, z): the height passed in is ignored.
    glm::vec3 GetTerrainPosition(glm::vec3 position) const;

protected:
    void OnDestroy() override;

private:
    mutable Handle<TerrainComponent> terrain;
};

}  // namespace sw
