// Screen layer settings.
#include "platform/ui/Canvas.h"

#include "platform/ui/UiJson.h"

namespace sw {

void Canvas::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "sortingOrder", SortingOrder);
}

}  // namespace sw
