// ClipLengths read from the models' own clips through the resource store.
#pragma once

#include "platform/world/ClipLengths.h"

namespace sw {

class Resources;

class MeshClipLengths : public ClipLengths {
public:
    explicit MeshClipLengths(Resources& resources) : resources(resources) {}
    std::optional<float> Length(std::string_view model, std::string_view clip) const override;

private:
    Resources& resources;
};

}  // namespace sw
