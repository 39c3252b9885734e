// Marks the object it sits on to survive scene changes, once: the first GlobalPrefabs created
// becomes the instance; later ones stay ordinary scene objects. Component type "GlobalPrefabs".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class GlobalPrefabs : public Component {
public:
    // The recorded instance, or null (none yet, or it has been destroyed).
    static GlobalPrefabs* Instance() { return instance.Get(); }

protected:
    void Awake() override;

private:
    static inline thread_local Handle<GlobalPrefabs> instance;  // per thread, like the hub
};

}  // namespace sw
