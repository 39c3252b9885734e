// Where animators learn how long a clip lasts: the clips of the mesh assets. A controller
// names its model ("Models/Role") and each state's clip ("walk"); the provider answers with the
// clip's length in seconds, or none when the model or the clip does not exist. Installed once
// per engine with AnimatorSystem::Of(engine).SetClipLengths(...).
#pragma once

#include <optional>
#include <string_view>

namespace sw {

class ClipLengths {
public:
    virtual ~ClipLengths() = default;
    virtual std::optional<float> Length(std::string_view model, std::string_view clip) const = 0;
};

}  // namespace sw
