// The interface's icons: small models drawn like the props' icons (from above at an angle),
// for the HUD's buttons and beside gold, gems and prices ("UI/Icons/<name>").
#include "tools/meshgen/Models.h"

namespace meshgen {

MeshBuilder UiIcon(const std::string& name) {
    MeshBuilder m;
    const Color wood = Rgb(0x8b6a45);
    if (name == "gold") {
        // Two coins, the top one a little off the stack.
        m.Prism({0, 0, 0}, 0.3f, 0.3f, 0.07f, 20, Rgb(0xc99a1e));
        m.Prism({0.06f, 0.07f, 0.04f}, 0.3f, 0.3f, 0.07f, 20, Rgb(0xf2c53d));
        m.Prism({0.06f, 0.14f, 0.04f}, 0.17f, 0.17f, 0.01f, 20, Rgb(0xffe07a));
    } else if (name == "gem") {
        m.Prism({0, 0, 0}, 0.0f, 0.32f, 0.28f, 6, Rgb(0x2f8fd8));
        m.Prism({0, 0.28f, 0}, 0.32f, 0.2f, 0.12f, 6, Rgb(0x7cc8ff));
    } else if (name == "attack") {
        // A sword: grip, guard and blade along +Z.
        m.Prism({0, 0, -0.35f}, 0.04f, 0.04f, 0.22f, 6, wood, -1, Euler(90, 0, 0));
        m.Box({0, 0, -0.12f}, {0.3f, 0.06f, 0.06f}, Rgb(0x6b6b6b));
        m.Box({0, 0, 0.22f}, {0.1f, 0.03f, 0.62f}, Rgb(0xc8c8d0));
        m.Prism({0, 0, 0.53f}, 0.05f, 0.0f, 0.12f, 4, Rgb(0xc8c8d0), -1, Euler(90, 0, 0));
    } else if (name == "operate") {
        // A hand pick: what gathering is done with.
        m.Prism({0, 0, -0.45f}, 0.04f, 0.04f, 0.9f, 6, wood, -1, Euler(90, 0, 0));
        m.Box({0, 0, 0.4f}, {0.55f, 0.08f, 0.09f}, Rgb(0x9a9a9a));
        m.Prism({0.27f, 0, 0.4f}, 0.045f, 0.0f, 0.14f, 4, Rgb(0x9a9a9a), -1, Euler(0, 0, -90));
    } else if (name == "bag") {
        m.Ball({0, 0.2f, 0}, {0.3f, 0.26f, 0.3f}, Rgb(0xa07a4a));
        m.Prism({0, 0.42f, 0}, 0.12f, 0.09f, 0.1f, 8, Rgb(0xc9b27c));
        m.Prism({0, 0.5f, 0}, 0.08f, 0.14f, 0.1f, 8, Rgb(0xa07a4a));
    } else if (name == "market") {
        // A stall: a counter under a striped roof.
        m.Box({0, 0.1f, 0}, {0.6f, 0.2f, 0.3f}, wood);
        m.Box({-0.27f, 0.3f, 0}, {0.04f, 0.4f, 0.04f}, wood);
        m.Box({0.27f, 0.3f, 0}, {0.04f, 0.4f, 0.04f}, wood);
        for (int i = 0; i < 4; ++i)
            m.Box({-0.24f + 0.16f * static_cast<float>(i), 0.52f, 0}, {0.16f, 0.05f, 0.4f},
                  i % 2 == 0 ? Rgb(0xd9423a) : Rgb(0xf4efe4));
    } else if (name == "settings") {
        // A gear: a ring with eight teeth round a hole.
        m.Prism({0, 0, 0}, 0.24f, 0.24f, 0.1f, 16, Rgb(0x8a96a3));
        for (int i = 0; i < 8; ++i)
            m.Box({0, 0.05f, 0}, {0.62f, 0.1f, 0.1f}, Rgb(0x8a96a3), -1, Euler(0, 22.5f * static_cast<float>(i), 0));
        m.Prism({0, 0.1f, 0}, 0.09f, 0.09f, 0.01f, 12, Rgb(0x3a4450));
    } else if (name == "leave") {
        // A door ajar in its frame.
        m.Box({0, 0.02f, 0}, {0.5f, 0.04f, 0.7f}, Rgb(0x5c4630));
        m.Box({-0.05f, 0.06f, 0}, {0.36f, 0.05f, 0.6f}, Rgb(0xb0844f), -1, Euler(0, 18, 0));
        m.Ball({0.08f, 0.1f, 0.02f}, glm::vec3(0.03f), Rgb(0xf2c53d));
    }
    return m;
}

}  // namespace meshgen
