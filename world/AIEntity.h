// A creature the server drives. It is created from "Entity/" + its resource name, places
// itself on the ground, colours its label's name green, and takes the server's actions. The
// creature's movement, sounds and animations grow here with the creatures' own work; until
// then an action snaps it to the position the server reports and keeps the chase target as a
// weak handle (a target that left the registry reads as none).
#pragma once

#include "Protocol.pb.h"
#include "platform/core/Handle.h"
#include "world/BaseEntity.h"

namespace sw {

class GameScene;

class AIEntity : public BaseEntity {
public:
    BaseEntity* Init(GameScene& gs, const protocol::EntityData& data) override;
    void Dead() override;
    void DoAction(const protocol::AIAction& action);

    protocol::EAIAction CurAction() const { return curAction; }
    BaseEntity* TargetEntity() const { return targetEntity.Get(); }

private:
    void SnapTo(const pbcomm::Point& point);

    GameScene* world = nullptr;
    protocol::EAIAction curAction = protocol::NoneAction;
    Handle<BaseEntity> targetEntity;
};

}  // namespace sw
