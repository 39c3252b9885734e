/*
 * Registers the world, mesh, audio and UI facilities on the fixture's engine, so that templates
 * using them can be loaded, and reads JSON assets as documents.
 */
#include "tests/content/ContentFixture.h"

#include "platform/audio/AudioSystem.h"
#include "platform/ui/UiRegistry.h"
#include "platform/world/WorldFacilities.h"

namespace sw {

ContentFixture::ContentFixture() {
    RegisterWorld(engine);
    RegisterMeshes(engine);
    RegisterAudio(engine);
    RegisterUi(engine);
}

std::optional<nlohmann::json> ContentFixture::Document(const std::string& path) {
    auto file = Res().Locate(path, {".json"});
    if (!file) return std::nullopt;
    auto bytes = Res().LoadBytes(path);
    if (!bytes) return std::nullopt;
    // The last argument turns exceptions off: malformed text gives a discarded value, reported
    // below as no document.
    auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

}  // namespace sw
