// Length of an animation clip of a model, so animator controllers never carry hand-typed
// durations: the controller names its model and each state's clip.
#pragma once

#include <optional>
#include <string_view>

namespace sw {

class ClipLengths {
public:
    virtual ~ClipLengths() = default;
    // Seconds of `clip` of `model` (a path such as "Models/human"); none when either is missing.
    virtual std::optional<float> Length(std::string_view model, std::string_view clip) const = 0;
};

}  // namespace sw
