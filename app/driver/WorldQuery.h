// What the driver's `world` answer reads of a room: a narrow view the game fills in (the
// island's registries of entities, resources and thrown props, its camera and effects). The
// answer's shape is fixed here; outside a room there is no view and every list is empty.
//
//   {"localRole": 7|null, "curRes": 0, "camera": {"position": [x,y,z], "pitch", "yaw"}|null,
//    "entities": [{"id", "kind": "role"|"creature", "name", "resName", "local", "position",
//                  "yaw", "velocity", "speed", "dead", "form", "handProp", "handObject", "queued",
//                  "anim": {"IsMove", "IsRun", "IsAttack", "IsAction", "ActionType", "IsIdle",
//                           "state"}, "label": {"text", "color", "screen": [x,y]|null}, "mesh"}],
//    "resources": [{"id", "type", "shown", "dynamic", "position", "name"}],
//    "waiting": [{"id", "from"}], "lingering": [ids],
//    "flyProps": [{"id", "prop", "position", "direction"}],
//    "effects": [{"name", "position", "attachedTo": id|null}]}
//
// Positions are world coordinates (x, height, z); yaw is degrees about the up axis, 0 facing
// +z and 90 facing +x. Lists come in the order the view gives (the game sorts by id).
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sw {

struct WorldAnim {
    bool IsMove = false, IsRun = false, IsAttack = false, IsAction = false, IsIdle = false;
    int ActionType = 0;
    std::string State;
};

struct WorldLabel {
    std::string Text;
    glm::vec4 Color{1.0f};
    std::optional<glm::vec2> Screen;  // none while off screen or not placed yet
};

struct WorldEntity {
    int Id = 0;
    bool IsRole = false;  // "role", else "creature"
    std::string Name, ResName;
    bool Local = false;
    glm::vec3 Position{0.0f};
    float Yaw = 0.0f;
    glm::vec3 Velocity{0.0f};
    float Speed = 0.0f;
    bool Dead = false;
    std::string Form;  // ERoleForm name; creatures "FormNone"
    int HandProp = 0;
    std::optional<std::string> HandObject;
    int Queued = 0;  // operations waiting in the role's queue
    WorldAnim Anim;
    WorldLabel Label;
    std::string Mesh;  // model path of the visible mesh
};

struct WorldResource {
    int Id = 0;
    std::string Type;  // EResType name
    bool Shown = true;
    bool Dynamic = false;
    glm::vec3 Position{0.0f};
    std::string Name;
};

struct WorldWaiting {
    int Id = 0;    // the dynamic resource waiting
    int From = 0;  // the entity it waits for
};

struct WorldFlyProp {
    int Id = 0;
    int Prop = 0;
    glm::vec3 Position{0.0f};
    glm::vec3 Direction{0.0f};
};

struct WorldEffect {
    std::string Name;
    glm::vec3 Position{0.0f};
    std::optional<int> AttachedTo;
};

struct WorldCamera {
    glm::vec3 Position{0.0f};
    float Pitch = 0.0f;
    float Yaw = 0.0f;
};

// Filled by the game for the room on show; each call reads the current state.
class WorldQuery {
public:
    virtual ~WorldQuery() = default;
    virtual std::optional<int> LocalRole() const = 0;
    virtual int CurRes() const = 0;  // the local role's current resource id; 0 on bare ground
    virtual std::optional<WorldCamera> Camera() const = 0;
    virtual std::vector<WorldEntity> Entities() const = 0;
    virtual std::vector<WorldResource> Resources() const = 0;
    virtual std::vector<WorldWaiting> Waiting() const = 0;
    virtual std::vector<int> Lingering() const = 0;  // removed entities whose objects still show
    virtual std::vector<WorldFlyProp> FlyProps() const = 0;
    virtual std::vector<WorldEffect> Effects() const = 0;
};

// The `world` answer for a room's view, or the empty answer when `view` is null.
nlohmann::json WorldJson(const WorldQuery* view);

}  // namespace sw
