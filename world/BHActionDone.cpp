/*
 * Reports a finished operate animation once per state entry: OnStateEnter lowers bDone, and the
 * first update at or past doneTime raises it and makes the call.
 */
#include "world/BHActionDone.h"

#include "platform/world/Animator.h"
#include "world/AnimeController.h"

namespace sw {

void BHActionDone::Configure(const nlohmann::json& settings) { doneTime = settings.value("doneTime", doneTime); }

void BHActionDone::OnStateEnter(Animator& /*animator*/) { bDone = false; }

void BHActionDone::OnStateUpdate(Animator& animator, float normalizedTime) {
    if (bDone || normalizedTime < doneTime) return;
    bDone = true;
    if (AnimeController* controller = animator.GetComponent<AnimeController>()) controller->ActionDone();
}

}  // namespace sw
