// Where Global reads its table assets from: the engine's resource store in the game and the
// server, an in-memory folder in tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// One asset of a folder: its name without folder or extension, and its bytes.
struct ConfigAsset {
    std::string Name;
    std::string Bytes;
};

class IConfigSource {
public:
    virtual ~IConfigSource() = default;
    // Every asset directly in `folder` ("Config/"), in a stable order. A missing folder lists
    // nothing. Two files that differ only in extension are listed as two assets of one name.
    virtual std::vector<ConfigAsset> ListFolder(std::string_view folder) const = 0;
};

}  // namespace sw
