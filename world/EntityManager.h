// The room's registry of server entities (player roles and creatures) by entity id. Entries
// are weak handles, so an entity whose object went away reads as none. Removal unregisters at
// once and destroys the object after a delay; a dead role's body lingers for a grace period.
#pragma once

#include "platform/core/Handle.h"

#include <cstdint>
#include <map>

namespace sw {

class BaseEntity;

class EntityManager {
public:
    // How long a dead role's body stays visible after the server took it away.
    static constexpr double DeadRoleGrace = 3.0;

    bool Exist(int id) const { return Get(id) != nullptr; }
    // Registers `e` under e.ID; an id already registered keeps its earlier entity.
    void Add(BaseEntity& e);
    // The entity, or null (not registered, or its object is gone).
    BaseEntity* Get(int id) const;
    // Typed lookup: null when missing or of another kind.
    template <class T>
    T* Get(int id) const {
        return dynamic_cast<T*>(Get(id));
    }
    // Unregisters now; destroys the object after `delay` (a dead role: DeadRoleGrace).
    void Remove(int id, float delay);

    // Every registered entity in id order (for the driver's view).
    const std::map<int, Handle<BaseEntity>>& Entities() const { return entityDict; }

private:
    std::map<int, Handle<BaseEntity>> entityDict;
};

}  // namespace sw
