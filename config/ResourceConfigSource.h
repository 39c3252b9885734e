// The table assets as the engine's resource store lists them: each file of the folder, named
// by its file name without extension.
#pragma once

#include "config/IConfigSource.h"

namespace sw {

class Resources;

class ResourceConfigSource : public IConfigSource {
public:
    explicit ResourceConfigSource(Resources& store) : resources(store) {}
    std::vector<ConfigAsset> ListFolder(std::string_view folder) const override;

private:
    Resources& resources;
};

}  // namespace sw
