// A template: a JSON data file describing an object tree, so content is added without code.
//
//   {
//     "name": "MsgBox",              object name (default: the file name)
//     "active": true,                default true
//     "position": [0, 0, 0],         local position
//     "rotation": [0, 90, 0],        local Euler angles in degrees (see Transform)
//     "scale": [1, 1, 1],
//     "components": [ {"type": "UIText", "text": "OK"} ],   a registered type and its settings
//     "children": [ { ...the same shape... } ]
//   }
//
// A component's entry is passed whole (with "type") to its registered factory. Other keys of
// a node are kept in `Extra` for facilities that need more per node.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

struct TemplateComponent {
    std::string Type;
    nlohmann::json Settings;
};

struct TemplateNode {
    std::string Name;
    bool Active = true;
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 Scale{1.0f};
    std::vector<TemplateComponent> Components;
    std::vector<TemplateNode> Children;
    nlohmann::json Extra = nlohmann::json::object();
};

class Template {
public:
    // Parses a template; `path` names it in error messages and gives the default root name.
    // None (with the reason in `error`) when the JSON does not have the shape above.
    static std::optional<Template> Parse(const nlohmann::json& document, std::string path, std::string* error = nullptr);
    static std::optional<Template> ParseText(std::string_view text, std::string path, std::string* error = nullptr);

    const std::string& GetPath() const { return path; }
    const TemplateNode& Root() const { return root; }

private:
    std::string path;
    TemplateNode root;
};

}  // namespace sw
