/*
 * Translates the creature's state into animator parameters. Update polls the move flags each
 * frame, while the other setters wait to be called for events such as an attack or death. A
 * missing animator turns each call into a no-op.
 */
#include "world/AIAnimeState.h"

#include "platform/world/Animator.h"
#include "world/AIEntity.h"
#include "world/EAIAniState.h"

namespace sw {

void AIAnimeState::Awake() {
    owner = Handle<AIEntity>(GetComponent<AIEntity>());
    ani = Handle<Animator>(GetComponent<Animator>());
}

Animator* AIAnimeState::Ani() const { return ani.Get(); }

void AIAnimeState::Update() {
    Animator* animator = Ani();
    AIEntity* creature = owner.Get();
    if (!animator || !creature) return;
    if (creature->IsMove()) {
        animator->SetBool("IsMove", true);
        // Written only while moving, so IsRun keeps its last value when the creature stands.
        animator->SetBool("IsRun", creature->IsRun());
    } else {
        animator->SetBool("IsMove", false);
    }
}

void AIAnimeState::DoAction(int s) {
    Animator* animator = Ani();
    if (!animator) return;
    animator->SetBool("IsAction", true);
    // Another value still raises IsAction but leaves ActionType as it was.
    if (s == static_cast<int>(EAIAniState::Attack) || s == static_cast<int>(EAIAniState::ReadyAttack))
        animator->SetInteger("ActionType", s);
}

void AIAnimeState::SetIdle(bool b) {
    if (Animator* animator = Ani()) animator->SetBool("IsIdle", b);
}

void AIAnimeState::ActionDone() {
    if (Animator* animator = Ani()) animator->SetBool("IsAction", false);
}

void AIAnimeState::Dead() {
    if (Animator* animator = Ani()) animator->SetTrigger("IsDead");
}

}  // namespace sw
