// Marks the object it sits on to survive scene changes, once per engine: the first GlobalPrefabs
// created in an engine becomes its instance; later ones stay ordinary scene objects. Component
// type "GlobalPrefabs".
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class GlobalPrefabs : public Component {
public:
    // What an engine keeps of its instance (in its services).
    struct EngineState {
        Handle<GlobalPrefabs> Live;
    };
    // The current engine's instance (Engine::CurrentServices), or null (none yet, or it has been
    // destroyed).
    static GlobalPrefabs* Instance();

protected:
    void Awake() override;
};

}  // namespace sw
