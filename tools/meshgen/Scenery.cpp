// Nature resources and effect meshes: static, a few dozen faces each, shapes that read from
// high above (round canopy, grey lump, blue disc).
#include "tools/meshgen/Models.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace meshgen {

MeshBuilder Tree() {
    MeshBuilder m;
    m.Prism({0, 0, 0}, 0.45f, 0.3f, 2.6f, 6, Rgb(0x6b4423));
    // Three stacked cones of a pine, then a crown ball: a dark ring seen from above.
    m.Prism({0, 1.8f, 0}, 2.3f, 0.0f, 2.4f, 8, Rgb(0x2f6b2a));
    m.Prism({0, 3.0f, 0}, 1.8f, 0.0f, 2.2f, 8, Rgb(0x3a7f31));
    m.Prism({0, 4.1f, 0}, 1.3f, 0.0f, 2.0f, 8, Rgb(0x4a9439));
    return m;
}

MeshBuilder TreeStump() {
    MeshBuilder m;
    m.Prism({0, 0, 0}, 0.5f, 0.42f, 0.5f, 6, Rgb(0x6b4423));
    m.Prism({0, 0.5f, 0}, 0.42f, 0.42f, 0.02f, 6, Rgb(0xd9b77e));
    // Chips and a cut log beside it.
    m.Prism({0.9f, 0.18f, 0.2f}, 0.18f, 0.18f, 1.0f, 6, Rgb(0x7b5230), -1, Euler(0, 30, 90));
    m.Box({-0.6f, 0.03f, 0.4f}, {0.2f, 0.05f, 0.12f}, Rgb(0xd9b77e), -1, Euler(0, 40, 0));
    m.Box({-0.3f, 0.03f, -0.7f}, {0.16f, 0.05f, 0.1f}, Rgb(0xd9b77e), -1, Euler(0, -20, 0));
    return m;
}

MeshBuilder Rock() {
    MeshBuilder m;
    m.Ball({0, 0.6f, 0}, {1.4f, 0.9f, 1.2f}, Rgb(0x8a8a88), -1, 0.22f, 7);
    m.Ball({0.9f, 0.3f, 0.6f}, {0.6f, 0.45f, 0.55f}, Rgb(0x9d9d9a), -1, 0.25f, 11);
    m.Ball({-0.8f, 0.25f, -0.5f}, {0.5f, 0.35f, 0.45f}, Rgb(0x7a7a78), -1, 0.25f, 13);
    return m;
}

MeshBuilder InsectNest() {
    MeshBuilder m;
    // An earth mound with dark holes and a few beetles on it.
    m.Prism({0, 0, 0}, 1.2f, 0.35f, 1.1f, 8, Rgb(0x8b6a45));
    m.Prism({0, 1.1f, 0}, 0.35f, 0.0f, 0.3f, 8, Rgb(0x7a5a38));
    for (int i = 0; i < 4; ++i) {
        const float a = glm::half_pi<float>() * i + 0.4f;
        m.Box({std::sin(a) * 0.8f, 0.45f, std::cos(a) * 0.8f}, {0.22f, 0.18f, 0.06f}, Rgb(0x2a1d10), -1, Euler(-30, glm::degrees(a), 0));
        m.Box({std::sin(a + 0.8f) * 1.3f, 0.06f, std::cos(a + 0.8f) * 1.3f}, {0.14f, 0.1f, 0.22f}, Rgb(0x1e2a16), -1, Euler(0, glm::degrees(a), 0));
    }
    return m;
}

MeshBuilder Pond() {
    MeshBuilder m;
    m.Prism({0, 0.02f, 0}, 5.0f, 5.0f, 0.06f, 16, Rgb(0x3f8fd0, 0.9f));
    m.Prism({0, 0.0f, 0}, 5.4f, 5.0f, 0.05f, 16, Rgb(0x7c6a4a));
    // Reeds and stones on the bank.
    for (int i = 0; i < 7; ++i) {
        const float a = glm::two_pi<float>() * i / 7 + 0.3f;
        const glm::vec3 bank(std::sin(a) * 5.1f, 0, std::cos(a) * 5.1f);
        if (i % 2) m.Ball(bank + glm::vec3(0, 0.15f, 0), glm::vec3(0.45f, 0.3f, 0.4f), Rgb(0x8a8a88), -1, 0.2f, 20 + i);
        else m.Prism(bank, 0.08f, 0.02f, 1.2f, 4, Rgb(0x5d8a34));
    }
    return m;
}

MeshBuilder FruitBush() {
    MeshBuilder m;
    m.Ball({0, 0.7f, 0}, {1.1f, 0.75f, 1.1f}, Rgb(0x2f7d32), -1, 0.12f, 3);
    m.Ball({0.6f, 0.55f, 0.4f}, {0.6f, 0.5f, 0.6f}, Rgb(0x38903b), -1, 0.12f, 5);
    m.Ball({-0.55f, 0.5f, -0.3f}, {0.6f, 0.45f, 0.6f}, Rgb(0x2a6e2d), -1, 0.12f, 9);
    // Red berries on the top, the mark of a fruit bush.
    const glm::vec3 berries[] = {{0.3f, 1.4f, 0.2f}, {-0.4f, 1.3f, 0.3f}, {0.1f, 1.45f, -0.4f}, {0.7f, 1.0f, 0.6f},
                                 {-0.7f, 0.95f, -0.5f}, {0.5f, 1.2f, -0.3f}, {-0.2f, 1.3f, 0.7f}};
    for (const auto& b : berries) m.Box(b, glm::vec3(0.18f), Rgb(0xd02a3a));
    return m;
}

MeshBuilder LoessPit() {
    MeshBuilder m;
    // A yellow dug patch with a heap of earth and a spade-cut edge.
    m.Prism({0, 0.0f, 0}, 3.0f, 2.7f, 0.08f, 10, Rgb(0xc9a25a));
    m.Prism({0, 0.08f, 0}, 2.0f, 1.9f, 0.02f, 10, Rgb(0x9a7536));
    m.Prism({1.8f, 0.05f, 1.2f}, 0.9f, 0.1f, 0.7f, 8, Rgb(0xd8b56a));
    m.Prism({-1.6f, 0.05f, -1.4f}, 0.6f, 0.1f, 0.45f, 8, Rgb(0xd2ad62));
    return m;
}

MeshBuilder Meat(float size, Color color) {
    MeshBuilder m;
    // A haunch with a bone through it.
    m.Ball({0, 0.35f * size, 0}, glm::vec3(0.6f, 0.35f, 0.45f) * size, color, -1, 0.1f, 17);
    m.Prism({-0.2f * size, 0.35f * size, 0}, 0.09f * size, 0.09f * size, 1.5f * size, 6, Rgb(0xf2ead6), -1, Euler(0, 0, -90));
    m.Ball({0.75f * size, 0.35f * size, 0}, glm::vec3(0.14f) * size, Rgb(0xf2ead6));
    return m;
}

MeshBuilder SpearBreak() {
    MeshBuilder m;
    // The front half of a spear, tip along +Z, splinters at its broken end.
    m.Prism({0, 0, -0.6f}, 0.05f, 0.05f, 1.2f, 6, Rgb(0x8b6a45), -1, Euler(90, 0, 0));
    m.Prism({0, 0, 0.6f}, 0.1f, 0.0f, 0.35f, 4, Rgb(0x8d8d8d), -1, Euler(90, 0, 0));
    m.Prism({0.03f, 0, -0.6f}, 0.03f, 0.0f, 0.18f, 3, Rgb(0xb08b5a), -1, Euler(-90, 0, 20));
    m.Prism({-0.03f, 0, -0.6f}, 0.025f, 0.0f, 0.14f, 3, Rgb(0xb08b5a), -1, Euler(-90, 0, -25));
    return m;
}

}  // namespace meshgen
