// Drives a creature's animation controller through its named parameters: every frame the move
// flags from the creature's state, and on request the action, idle and death parameters. A
// component on the creature's object, beside its Animator.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class AIEntity;
class Animator;

class AIAnimeState : public Component {
public:
    // Starts an action animation: "IsAction" true and, for Attack (1) or ReadyAttack (2),
    // "ActionType" = s.
    void DoAction(int s);
    void SetIdle(bool b);
    // The action animation has played far enough: "IsAction" false.
    void ActionDone();
    void Dead();

    AIEntity* Owner() const { return owner.Get(); }

protected:
    void Awake() override;
    void Update() override;

private:
    Animator* Ani() const;

    Handle<AIEntity> owner;
    Handle<Animator> ani;
};

}  // namespace sw
