// On a state of a role's animator: once per entry, at doneTime, AnimeController::AttackDone (the attack's
// animation has played far enough).
#pragma once

#include "world/AnimeController.h"
#include "world/BHDoneAt.h"

namespace sw {

class BHAttackDone : public BHDoneAt<AnimeController, &AnimeController::AttackDone, true> {};

}  // namespace sw
