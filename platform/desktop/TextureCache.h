// GL textures of UI sprites, loaded once by resource path through the engine's resource
// store (PNG or any format SDL2_image reads). A sprite that is missing or does not decode is
// remembered as none, logged once, and painted as its plain colour.
#pragma once

#include <string>
#include <unordered_map>

namespace sw {

class Resources;

class TextureCache {
public:
    explicit TextureCache(Resources& resources) : resources(resources) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The GL texture name of a sprite, 0 when there is none.
    unsigned Get(const std::string& path);

private:
    Resources& resources;
    std::unordered_map<std::string, unsigned> textures;
};

}  // namespace sw
