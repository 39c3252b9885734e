// An engine over the built content pack with the facilities templates name (meshes, audio,
// UI) registered, and the built tables at hand.
#pragma once

#include "platform/core/Engine.h"
#include "platform/world/MeshAsset.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sw {

class ContentFixture {
public:
    ContentFixture();

    Engine& GetEngine() { return engine; }
    Resources& Res() { return engine.GetResources(); }
    MeshAssetPtr Model(const std::string& path) { return Res().Load<MeshAsset>(path); }
    // A JSON asset (template or controller) as a document; none when missing or not JSON.
    std::optional<nlohmann::json> Document(const std::string& path);

    // A built table, parsed as `Message`; an empty message when missing (the test then fails).
    template <class Message>
    Message Table(const std::string& name) {
        Message message;
        if (auto bytes = Res().LoadBytes("Config/" + name))
            message.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()));
        return message;
    }

private:
    Engine engine;
};

}  // namespace sw
