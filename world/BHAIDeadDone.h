// On a creature's death state: from doneTime on, AIEntity::DeadDone takes the creature out of the registry
// (its object goes with it; later updates find it gone).
#pragma once

#include "world/AIEntity.h"
#include "world/BHDoneAt.h"

namespace sw {

class BHAIDeadDone : public BHDoneAt<AIEntity, &AIEntity::DeadDone, false> {};

}  // namespace sw
