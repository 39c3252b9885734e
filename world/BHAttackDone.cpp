/*
 * Reports a finished attack animation to the AnimeController, with bDone blocking repeats until
 * the state is entered again, even if no controller was found.
 */
#include "world/BHAttackDone.h"

#include "platform/world/Animator.h"
#include "world/AnimeController.h"

namespace sw {

void BHAttackDone::Configure(const nlohmann::json& settings) { doneTime = settings.value("doneTime", doneTime); }

void BHAttackDone::OnStateEnter(Animator& /*animator*/) { bDone = false; }

void BHAttackDone::OnStateUpdate(Animator& animator, float normalizedTime) {
    if (bDone || normalizedTime < doneTime) return;
    bDone = true;
    if (AnimeController* controller = animator.GetComponent<AnimeController>()) controller->AttackDone();
}

}  // namespace sw
