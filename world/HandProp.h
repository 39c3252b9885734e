// The prop a role holds in hand: its type (0 for none) and the object shown in the hand.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"

namespace sw {

class HandProp {
public:
    int Prop = 0;
    Handle<GameObject> Obj;

    // Destroys the object shown so far, if any, then keeps `propObj` and `pType`.
    void SetProp(int pType, GameObject* propObj) {
        if (GameObject* old = Obj.Get(); old && old != propObj) old->GetWorld().Destroy(old);
        Prop = pType;
        Obj = propObj ? propObj->GetHandle() : Handle<GameObject>{};
    }
};

}  // namespace sw
