// Props held in hand or thrown: the grip at the origin, the business end along +Z, sized to a
// hand (a spear is about as long as a player is tall).
#include "tools/meshgen/Models.h"

namespace meshgen {

namespace {

const Color Wood = Rgb(0x8b6a45);
const Color Stone = Rgb(0x8d8d8d);
const Color Rope = Rgb(0xc9b27c);

// A shaft along +Z from z0 to z1.
void Shaft(MeshBuilder& m, float z0, float z1, float radius, Color color) {
    // Prism grows along +Y, and the 90 degree turn about X lays it along +Z. Shaft(m, -0.15f,
    // 0.7f, ...) starts at z = -0.15 and is 0.85 long, so a little of the handle sticks out behind
    // the grip.
    m.Prism({0, 0, z0}, radius, radius, z1 - z0, 6, color, -1, Euler(90, 0, 0));
}

}  // namespace

MeshBuilder Prop(const std::string& name) {
    MeshBuilder m;
    if (name == "stone_axe") {
        Shaft(m, -0.15f, 0.7f, 0.04f, Wood);
        m.Box({0.1f, 0, 0.62f}, {0.28f, 0.06f, 0.18f}, Stone);
        m.Box({0, 0, 0.62f}, {0.1f, 0.1f, 0.12f}, Rope);
    } else if (name == "stone_pick") {
        Shaft(m, -0.15f, 0.7f, 0.04f, Wood);
        m.Box({0, 0, 0.66f}, {0.5f, 0.07f, 0.08f}, Stone);
        m.Prism({0.25f, 0, 0.66f}, 0.04f, 0.0f, 0.12f, 4, Stone, -1, Euler(0, 0, -90));
        m.Prism({-0.25f, 0, 0.66f}, 0.04f, 0.0f, 0.12f, 4, Stone, -1, Euler(0, 0, 90));
    } else if (name == "stone_knife") {
        Shaft(m, -0.1f, 0.12f, 0.035f, Wood);
        m.Box({0, 0, 0.3f}, {0.09f, 0.02f, 0.36f}, Rgb(0xa5a5a5));
        m.Prism({0, 0, 0.48f}, 0.045f, 0.0f, 0.1f, 4, Rgb(0xa5a5a5), -1, Euler(90, 0, 0));
    } else if (name == "wood_club") {
        m.Prism({0, 0, -0.15f}, 0.04f, 0.1f, 0.95f, 6, Wood, -1, Euler(90, 0, 0));
        m.Ball({0, 0, 0.8f}, glm::vec3(0.11f, 0.11f, 0.14f), Rgb(0x7a5a38), -1, 0.2f, 4);
    } else if (name == "stone_spear") {
        Shaft(m, -0.9f, 1.1f, 0.04f, Wood);
        m.Prism({0, 0, 1.1f}, 0.09f, 0.0f, 0.35f, 4, Stone, -1, Euler(90, 0, 0));
        m.Box({0, 0, 1.08f}, {0.09f, 0.09f, 0.08f}, Rope);
    } else if (name == "wood_spear") {
        Shaft(m, -0.9f, 1.1f, 0.04f, Wood);
        m.Prism({0, 0, 1.1f}, 0.04f, 0.0f, 0.3f, 6, Rgb(0xb08b5a), -1, Euler(90, 0, 0));
    } else if (name == "roast_meat") {
        return Meat(0.35f, Rgb(0x8a4a22));
    } else if (name == "raw_meat") {
        return Meat(0.35f, Rgb(0xc8505a));
    } else if (name == "berry") {
        for (const glm::vec3 p : {glm::vec3(0, 0.05f, 0.05f), glm::vec3(0.07f, 0.04f, 0.0f), glm::vec3(-0.06f, 0.05f, 0.0f),
                                  glm::vec3(0.0f, 0.11f, 0.0f)})
            m.Ball(p, glm::vec3(0.06f), Rgb(0xb3203a));
        m.Box({0, 0.17f, 0}, {0.02f, 0.06f, 0.02f}, Rgb(0x2f6b2a));
    } else if (name == "insect") {
        m.Ball({0, 0.04f, 0.08f}, glm::vec3(0.05f, 0.04f, 0.06f), Rgb(0x2e3a1a));
        m.Ball({0, 0.05f, -0.03f}, glm::vec3(0.07f, 0.05f, 0.09f), Rgb(0x3c4a22));
        for (float z : {-0.06f, 0.0f, 0.06f}) m.Box({0, 0.02f, z}, {0.2f, 0.01f, 0.015f}, Rgb(0x1a1a10));
    } else if (name == "water_bottle" || name == "water_bottle_full") {
        m.Ball({0, 0.1f, 0}, glm::vec3(0.11f), Rgb(0xc9a46a));
        m.Ball({0, 0.25f, 0}, glm::vec3(0.07f), Rgb(0xc9a46a));
        m.Prism({0, 0.3f, 0}, 0.03f, 0.03f, 0.06f, 6, name == "water_bottle_full" ? Rgb(0x3f8fd0) : Rgb(0x6b4423));
        m.Box({0.09f, 0.18f, 0}, {0.02f, 0.12f, 0.02f}, Rope);
    } else if (name == "wood") {
        m.Prism({-0.3f, 0, 0}, 0.1f, 0.1f, 0.6f, 6, Wood, -1, Euler(0, 0, -90));
        m.Prism({0.3f, 0, 0}, 0.1f, 0.1f, 0.005f, 6, Rgb(0xd9b77e), -1, Euler(0, 0, -90));
    } else if (name == "stone") {
        m.Ball({0, 0.08f, 0}, glm::vec3(0.12f, 0.09f, 0.1f), Stone, -1, 0.25f, 23);
    } else if (name == "loess") {
        m.Ball({0, 0.07f, 0}, glm::vec3(0.13f, 0.08f, 0.12f), Rgb(0xd2ad62), -1, 0.3f, 29);
    } else if (name == "plank") {
        m.Box({0, 0, 0.25f}, {0.22f, 0.04f, 0.7f}, Rgb(0xb08b5a));
    } else if (name == "mud_brick") {
        m.Box({0, 0.06f, 0}, {0.24f, 0.12f, 0.14f}, Rgb(0x9a6a3e));
    } else if (name == UnknownProp) {
        // A parcel tied with rope: the bag's picture for a prop the tables do not know.
        m.Box({0, 0.1f, 0}, {0.3f, 0.2f, 0.3f}, Rgb(0x9c8ab4));
        m.Box({0, 0.1f, 0}, {0.32f, 0.22f, 0.05f}, Rope);
        m.Box({0, 0.1f, 0}, {0.05f, 0.22f, 0.32f}, Rope);
    }
    return m;
}

}  // namespace meshgen
