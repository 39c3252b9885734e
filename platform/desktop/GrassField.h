// Grass tufts, flowers and pebbles scattered over the terrain, made once from the heightmap
// (the same places every run: a hash of the grid, never a clock) and kept in square chunks.
// Each frame Draw picks the chunks near the view's centre and in view, takes the first part of
// each (instances are sorted by a random rank, so a density below one thins them evenly) and
// draws them in two instanced calls with the grass program in use. Made and destroyed with a
// current GL context.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace sw {

class Heightmap;
struct Frustum;

class GrassField {
public:
    static constexpr float ChunkSize = 16.0f;  // world units

    GrassField();
    ~GrassField();
    GrassField(const GrassField&) = delete;
    GrassField& operator=(const GrassField&) = delete;

    // A round patch of ground kept bare (a pond's water and bank), in world units.
    struct Clearing {
        float X = 0, Z = 0, Radius = 0;
        bool operator==(const Clearing&) const = default;
    };

    // Scatters anew when the heightmap or the terrain's place changed, or when `clearings`
    // holds one not kept bare yet (nothing then grows through a pond); no map clears it. A
    // clearing stays bare until the map changes, so a pond that leaves and comes back into
    // the world scatters nothing again.
    void Follow(const std::shared_ptr<const Heightmap>& map, glm::vec3 origin,
                const std::vector<Clearing>& clearings = {});
    // Draws the share `density` (0..1) of what lies within `radius` of `centre` and in `view`;
    // returns the triangles drawn.
    long long Draw(glm::vec3 centre, float radius, float density, const Frustum& view);
    // Instances scattered in all (tufts and flowers, pebbles), for tests.
    std::size_t Count() const;

private:
    struct Chunk {
        glm::vec3 Lo{0}, Hi{0};
        std::vector<float> Plants, Pebbles;  // 8 floats an instance, by rank
    };
    struct Shape;

    const Heightmap* builtFrom = nullptr;
    std::shared_ptr<const Heightmap> keep;
    glm::vec3 builtOrigin{0};
    std::vector<Clearing> bare;  // kept bare in what was scattered
    std::vector<Chunk> chunks;
    std::unique_ptr<Shape> tuft, pebble;
    std::vector<float> plantsNow, pebblesNow;  // this frame's, kept for their capacity
};

}  // namespace sw
