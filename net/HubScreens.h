// What the hub asks of the screens above it: show a connection box and, behind a failure box's
// OK, the restart action. Whoever makes the hub hands these in (the start-up scene does), so the
// network layer calls up through two callbacks and includes nothing of the screens.
#pragma once

#include <functional>
#include <string>

namespace sw {

struct HubScreens {
    // A modal Info box that a click on the mask does not close; `onOk` runs on OK (empty: OK
    // only closes the box).
    std::function<void(const std::string& title, const std::string& text, std::function<void()> onOk)>
        ShowBox;
    // Destroys the hub (closing its connection) and loads the start-up scene again.
    std::function<void()> Restart;
};

}  // namespace sw
