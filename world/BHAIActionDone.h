// On a creature's action states: from doneTime on, every update tells AIAnimeState the action is done (the
// repeated call is harmless).
#pragma once

#include "world/AIAnimeState.h"
#include "world/BHDoneAt.h"

namespace sw {

class BHAIActionDone : public BHDoneAt<AIAnimeState, &AIAnimeState::ActionDone, false> {};

}  // namespace sw
