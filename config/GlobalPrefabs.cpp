/*
 * Makes the first component to wake on a thread outlive scene loads.
 */
#include "config/GlobalPrefabs.h"

namespace sw {

void GlobalPrefabs::Awake() {
    if (instance) return;
    DontDestroyOnLoad(&GetGameObject());
    instance = Handle<GlobalPrefabs>(this);
}

}  // namespace sw
