// On a state of a role's animator: once per entry, at doneTime, AnimeController::ActionDone (the operation's
// animation has played far enough).
#pragma once

#include "world/AnimeController.h"
#include "world/BHDoneAt.h"

namespace sw {

class BHActionDone : public BHDoneAt<AnimeController, &AnimeController::ActionDone, true> {};

}  // namespace sw
