/*
 * Turns a JSON document into a tree of plain node records by recursive descent, checking the shape
 * of each known key before reading it. A bad value at any depth is raised as an exception, and
 * Parse alone turns that into an empty result plus a message, so a caller gets a whole tree or
 * none. Component types are not looked up here: an entry is only checked for a type string and
 * then kept.
 */
#include "platform/core/Template.h"

#include "platform/core/Transform.h"

#include <stdexcept>

namespace sw {

namespace {

glm::vec3 ReadVec3(const nlohmann::json& value, const char* key) {
    if (!value.is_array() || value.size() != 3)
        throw std::runtime_error(std::string("'") + key + "' must be an array of three numbers");
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        if (!value[static_cast<std::size_t>(i)].is_number())
            throw std::runtime_error(std::string("'") + key + "' must be an array of three numbers");
        out[i] = value[static_cast<std::size_t>(i)].get<float>();
    }
    return out;
}

// Keys are taken as the document gives them, and a missing one leaves the node's default. The
// first bad value, in this node or below it, abandons the whole tree.
TemplateNode ReadNode(const nlohmann::json& json, const std::string& defaultName) {
    if (!json.is_object()) throw std::runtime_error("a node must be an object");
    TemplateNode node;
    node.Name = defaultName;
    for (const auto& [key, value] : json.items()) {
        if (key == "name") {
            if (!value.is_string()) throw std::runtime_error("'name' must be a string");
            node.Name = value.get<std::string>();
        } else if (key == "active") {
            if (!value.is_boolean()) throw std::runtime_error("'active' must be true or false");
            node.Active = value.get<bool>();
        } else if (key == "position") {
            node.Position = ReadVec3(value, "position");
        } else if (key == "rotation") {
            node.Rotation = Transform::FromEuler(ReadVec3(value, "rotation"));
        } else if (key == "scale") {
            node.Scale = ReadVec3(value, "scale");
        } else if (key == "components") {
            if (!value.is_array()) throw std::runtime_error("'components' must be an array");
            for (const auto& entry : value) {
                if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
                    throw std::runtime_error("a component needs a \"type\" string");
                node.Components.push_back({entry["type"].get<std::string>(), entry});
            }
        } else if (key == "children") {
            if (!value.is_array()) throw std::runtime_error("'children' must be an array");
            // Only the root takes its default name from the path; an unnamed child is called
            // "GameObject".
            for (const auto& child : value) node.Children.push_back(ReadNode(child, "GameObject"));
        } else {
            node.Extra[key] = value;
        }
    }
    return node;
}

// Cuts at the last slash and keeps an extension: "ui/MsgBox.json" gives "MsgBox.json".
std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<Template> Template::Parse(const nlohmann::json& document, std::string path, std::string* error) {
    try {
        Template result;
        // The default name must be taken from `path` here, before the next statement moves the
        // string away.
        result.root = ReadNode(document, BaseName(path));
        result.path = std::move(path);
        return result;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<Template> Template::ParseText(std::string_view text, std::string path, std::string* error) {
    // With exceptions turned off, a syntax error gives a discarded value, which is tested below.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    return Parse(document, std::move(path), error);
}

}  // namespace sw
