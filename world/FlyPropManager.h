// The room's thrown props by flight id, and the spear effects they left (for the driver's
// view). Owned by the game scene. Entries are weak handles: a prop whose object went away
// reads as none.
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Handle.h"

#include <map>
#include <vector>

namespace sw {

class FlyProp;
class GameObject;

class FlyPropManager {
public:
    struct StuckEffect {
        Handle<GameObject> Effect;
        int Target = 0;  // the entity it is fixed on; 0 on the ground
    };

    // Files `fp` under its id. A live prop already filed under that id is logged and its
    // object destroyed: once replaced it could never be ended by the server.
    void Add(FlyProp& fp);
    // Ends the flight `resp.ID` (FlyProp::Destroy with `resp.Target`) and unfiles it;
    // unknown ids are ignored.
    void Remove(const protocol::FlyPropDestroy& resp);
    bool Exist(int id) const;
    FlyProp* Get(int id) const;

    // A spear's effect object, listed while it exists.
    void AddEffect(GameObject& effect, int target);

    const std::map<int, Handle<FlyProp>>& Props() const { return propDict; }
    // The spear effects still present (gone ones are dropped on the way).
    std::vector<StuckEffect> Effects() const;

private:
    std::map<int, Handle<FlyProp>> propDict;
    mutable std::vector<StuckEffect> effects;
};

}  // namespace sw
