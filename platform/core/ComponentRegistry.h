// Component types by name, so templates can create them. Each facility registers its types
// once at start-up (UI: "UIText", "UIButton"...; audio: "AudioSource"...). A type that has a
// `void Configure(const nlohmann::json& settings)` member gets its template settings through it,
// before its Awake.
#pragma once

#include "platform/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sw {

class ComponentRegistry {
public:
    // Adds the component to the object, applies the settings, returns it (null: refused).
    using Factory = std::function<Component*(GameObject& object, const nlohmann::json& settings)>;

    void Register(std::string typeName, Factory factory);
    template <class T>
    void Register(std::string typeName);

    bool Has(std::string_view typeName) const;
    // Null when the type is unknown.
    const Factory* Find(std::string_view typeName) const;

private:
    std::map<std::string, Factory, std::less<>> factories;
};

template <class T>
void ComponentRegistry::Register(std::string typeName) {
    Register(std::move(typeName), [](GameObject& object, const nlohmann::json& settings) -> Component* {
        T& component = object.AddComponent<T>();
        if constexpr (requires { component.Configure(settings); }) component.Configure(settings);
        return &component;
    });
}

}  // namespace sw
