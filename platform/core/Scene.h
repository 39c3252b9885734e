// A loaded scene, as objects know it. Each load of a scene gets a new handle, so reloading
// the same scene name counts as a different scene (what "has the scene changed?" checks need).
#pragma once

#include <string>

namespace sw {

struct Scene {
    std::string Name;
    int Handle = 0;  // zero: no scene

    bool IsValid() const { return Handle != 0; }
    bool operator==(const Scene& other) const { return Handle == other.Handle; }
};

}  // namespace sw
