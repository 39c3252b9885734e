// A screen layer: the root of a UI tree, covering the whole screen. Layers are painted in
// ascending SortingOrder (equal orders in the order the layers were made), so a higher order
// is drawn above and receives taps first.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"

namespace sw {

class Canvas : public Component {
public:
    int SortingOrder = 0;

    // Settings: "sortingOrder".
    void Configure(const nlohmann::json& settings);
};

}  // namespace sw
