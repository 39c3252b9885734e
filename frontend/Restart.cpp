/*
 * Removes the old hub before asking for the scene; with no hub, only the load is left to do.
 */
#include "frontend/Restart.h"

#include "net/Client.h"
#include "platform/core/Engine.h"

namespace sw {

void Restart::ReLoadInitScene(Engine& engine) {
    if (Client* hub = Client::Instance()) engine.GetWorld().DestroyImmediate(&hub->GetGameObject());
    engine.GetScenes().LoadScene(InitSceneName);
}

}  // namespace sw
