/*
 * Passes the end of a creature's action on to the AIAnimeState of the animator's object, and does
 * nothing when there is none.
 */
#include "world/BHAIActionDone.h"

#include "platform/world/Animator.h"
#include "world/AIAnimeState.h"

namespace sw {

void BHAIActionDone::Configure(const nlohmann::json& settings) { doneTime = settings.value("doneTime", doneTime); }

void BHAIActionDone::OnStateUpdate(Animator& animator, float normalizedTime) {
    if (normalizedTime < doneTime) return;
    if (AIAnimeState* state = animator.GetComponent<AIAnimeState>()) state->ActionDone();
}

}  // namespace sw
