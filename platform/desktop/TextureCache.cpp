/*
 * Turns image files into GL textures on first request and answers later requests from a map by
 * path. The textures belong to the cache, so its GL context must still be current when it is
 * destroyed.
 */
#include "platform/desktop/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sw {

TextureCache::~TextureCache() {
    for (auto& [path, id] : textures) {
        if (id) glDeleteTextures(1, &id);
    }
}

unsigned TextureCache::Get(const std::string& path) {
    if (auto it = textures.find(path); it != textures.end()) return it->second;
    // Stores 0 before loading, so both failure returns leave the path remembered as having no
    // texture and it is not tried again.
    unsigned& id = textures[path];
    std::shared_ptr<const Bytes> bytes = resources.LoadBytes(path);
    if (!bytes || bytes->empty()) {
        Log::Error("sprite " + path + " not found");
        return 0;
    }
    SDL_RWops* io = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    // The 1 makes SDL_image close the stream, even when decoding fails.
    SDL_Surface* loaded = io ? IMG_Load_RW(io, 1) : nullptr;
    SDL_Surface* surface = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!surface) {
        Log::Error("sprite " + path + " does not decode: " + IMG_GetError());
        return 0;
    }
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Row length counts pixels, hence the pitch divided by 4. It is set back to 0 afterwards so
    // later uploads are not misread.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->w, surface->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    SDL_FreeSurface(surface);
    return id;
}

}  // namespace sw
