/*
 * Tells the AIEntity on the animator's object that its death has played, and does nothing when no
 * such component is there.
 */
#include "world/BHAIDeadDone.h"

#include "platform/world/Animator.h"
#include "world/AIEntity.h"

namespace sw {

void BHAIDeadDone::Configure(const nlohmann::json& settings) { doneTime = settings.value("doneTime", doneTime); }

void BHAIDeadDone::OnStateUpdate(Animator& animator, float normalizedTime) {
    if (normalizedTime < doneTime) return;
    if (AIEntity* creature = animator.GetComponent<AIEntity>()) creature->DeadDone();
}

}  // namespace sw
