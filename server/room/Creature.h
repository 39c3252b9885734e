// A creature of a room: its kind, where it stands, its health, and the action it is in.
#pragma once

#include "PbCfg.pb.h"
#include "Protocol.pb.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sw {

// Kept alive by its spawn point and driven by the room's tick (RoomCreatures).
struct Creature {
    std::int32_t ID = 0;
    const pbcfg::AICfg* Kind = nullptr;
    std::size_t Point = 0;  // index of its spawn point in map_init_cfg
    float X = 0;
    float Y = 0;
    float Blood = 0;
    float Speed = 0;
    protocol::EAIAction Action = protocol::Idle;
    std::int32_t Target = 0;  // the player chased or attacked
    float GoalX = 0;           // where a wander or a run-away goes
    float GoalY = 0;
    double NextDecisionAt = 0;  // when an idle creature wanders again (or a wandering one rests)
    double NextAttackAt = 0;
    std::string LastAction;  // the serialized AIAction of the current action, for newcomers
};

}  // namespace sw
