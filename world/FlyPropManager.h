// The room's thrown props by id. The flight itself belongs to the thrown props' own work; the
// registry already files props and ends a prop's flight when the server reports it.
#pragma once

#include "platform/core/Handle.h"

#include <map>

namespace sw {

class GameObject;

class FlyPropManager {
public:
    // Files a thrown prop's object under `id`; an id already filed keeps the earlier one.
    void Add(int id, GameObject& prop);
    // Ends the flight: destroys the prop's object and unfiles it. Unknown ids are ignored.
    void Remove(int id);
    bool Exist(int id) const;

    const std::map<int, Handle<GameObject>>& Props() const { return flyProps; }

private:
    std::map<int, Handle<GameObject>> flyProps;
};

}  // namespace sw
