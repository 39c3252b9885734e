// Turns what a role does (moving, running, attacking, operating, eating, dying) into the named
// parameters of the role's animator, picks the matching sound, and tells the role when an
// operate or attack animation has played far enough (through BHActionDone and BHAttackDone on
// the controller's states). Without an animator on the object the parameters read false and
// nothing is written, so a role without a body still works.
#pragma once

#include "pbcomm.pb.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace sw {

class Animator;
class Keyboard;
class Role;

class AnimeController : public Component {
public:
    void OnAttack(pbcomm::ERoleForm form);
    // The current value of "IsAttack".
    bool IsInAttack() const;
    // True when an operate animation was started; false when none was (an edible prop in hand
    // is eaten at once and reported done; a resource type without an animation is logged).
    bool OnOperate(int curResID, int handProp);
    // The zombie form's operate.
    void ActionAnime();
    void Dead();
    // Called by the state behaviours.
    void ActionDone();
    void AttackDone();

    Animator* Ani() const;

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    Role* Owner() const;
    void SetBool(const char* name, bool value);
    bool GetBool(const char* name) const;

    mutable Handle<Role> owner;
    mutable Handle<Animator> ani;
    Handle<Keyboard> keyboard;
};

}  // namespace sw
