// The action animations of a creature, written as they are into its controller's "ActionType"
// parameter.
#pragma once

namespace sw {

enum class EAIAniState : int {
    Attack = 1,
    ReadyAttack = 2,
};

}  // namespace sw
