#include "world/AIEntity.h"

#include "platform/core/GameObject.h"
#include "ui/UIRoleTop.h"
#include "world/EntityManager.h"
#include "world/GameScene.h"
#include "world/PayloadParse.h"

namespace sw {

BaseEntity* AIEntity::Init(GameScene& gs, const protocol::EntityData& data) {
    BaseEntity::Init(data.id(), data.name());
    world = &gs;
    GetTransform().SetPosition(GetTerrainPosition({data.posx(), 0.0f, data.posy()}));
    if (UIRoleTop* top = uiTop.Get()) top->SetNameColor(Color{0, 1, 0, 1});
    return this;
}

void AIEntity::Dead() {
    BaseEntity::Dead();
    IsDead = true;
}

void AIEntity::SnapTo(const pbcomm::Point& point) {
    GetTransform().SetPosition(GetTerrainPosition({point.x(), 0.0f, point.y()}));
}

void AIEntity::DoAction(const protocol::AIAction& action) {
    if (IsDead) return;
    curAction = action.type();
    switch (action.type()) {
        case protocol::Wander: SnapTo(ParsePayload<protocol::AIWander>(action.data()).curpos()); break;
        case protocol::RunAway: SnapTo(ParsePayload<protocol::AIRunAway>(action.data()).curpos()); break;
        case protocol::Chase: {
            auto chase = ParsePayload<protocol::AIChase>(action.data());
            SnapTo(chase.curpos());
            BaseEntity* target = world ? world->EntityMng().Get(chase.target()) : nullptr;
            targetEntity = Handle<BaseEntity>(target);
            break;
        }
        case protocol::Attack: SnapTo(ParsePayload<protocol::AIAttack>(action.data()).curpos()); break;
        case protocol::ReadyToAttack: SnapTo(ParsePayload<protocol::AIReadyToAttack>(action.data()).curpos()); break;
        default: break;
    }
}

}  // namespace sw
