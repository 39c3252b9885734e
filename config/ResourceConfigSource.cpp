/*
 * Copies each asset of a store folder into a name and byte string.
 */
#include "config/ResourceConfigSource.h"

#include "platform/core/Resources.h"

namespace sw {

std::vector<ConfigAsset> ResourceConfigSource::ListFolder(std::string_view folder) const {
    std::vector<ConfigAsset> out;
    for (const Asset& asset : resources.LoadAll(folder)) {
        std::string bytes;
        // An asset without data is still listed, with empty bytes.
        if (asset.Data) bytes.assign(asset.Data->begin(), asset.Data->end());
        out.push_back({asset.Name, std::move(bytes)});
    }
    return out;
}

}  // namespace sw
