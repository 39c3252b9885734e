// The numbers a server sends, checked where its messages are decoded. A float that is not
// finite or is absurd (a place beyond the island, a speed beyond the tables' top speed with a
// margin, a bar beyond the tables' largest maximum) would stay in the world for good: a NaN
// speed makes a role's position NaN, which the client would then report back. Such a message
// (or, in a list, such an entry) is dropped; each kind of drop is logged once per engine.
#pragma once

#include "Protocol.pb.h"

#include <string_view>

namespace sw {

class Global;

class WireCheck {
public:
    // The island's ground is 256 x 256 from the origin; a place within this margin of it is
    // taken (a creature pushed against the shore), anything farther is not a place in the room.
    static constexpr float IslandSize = 256.0f;
    static constexpr float IslandMargin = 16.0f;
    // Speeds up to this times the tables' fastest are taken: the server may stack speed-ups;
    // beyond it a role would cross the island in a second or two.
    static constexpr float SpeedMargin = 16.0f;
    // Bars (health, hunger, thirst, crafting costs) up to this times the tables' largest maximum.
    static constexpr float VitalMargin = 2.0f;
    // A direction is turned into a unit vector; a component beyond this is not a direction.
    static constexpr float MaxDirection = 1.0e4f;

    // The limits of `tables`: their fastest speed and largest bar. Tables without speeds or
    // bars (a bare test) leave that check to finiteness alone.
    explicit WireCheck(const Global& tables);

    // True when the message may be used; otherwise logs (once per kind) and is false.
    bool Entity(const protocol::EntityData& data, std::string_view kind) const;
    bool Place(const pbcomm::Point& point, std::string_view kind) const;
    bool Direction(const pbcomm::Point& direction, std::string_view kind) const;
    bool Speed(float speed, std::string_view kind) const;
    bool Move(const protocol::OpMove& move) const;
    bool StopMove(const protocol::OpStopMove& stop) const;
    bool AttackAnime(const protocol::OpAttackAnimeResp& attack) const;
    bool Attack(const protocol::OpAttackResp& attack) const;
    bool NatureRes(const protocol::NatureResDynamic& res, std::string_view kind) const;
    bool Vitals(const protocol::UpdateRoleRes& data) const;
    bool MakeReply(const protocol::PropMakeResp& resp) const;
    bool Wander(const protocol::AIWander& wander) const;
    bool Chase(const protocol::AIChase& chase) const;
    bool RunAway(const protocol::AIRunAway& run) const;
    // A creature's action by its type (Idle's point, Wander, Chase, RunAway); a payload that
    // does not parse passes here and fails where the action is played, as before.
    bool CreatureAction(const protocol::AIAction& action) const;

    float TopSpeed() const { return topSpeed; }
    float TopVital() const { return topVital; }

    // Logs "dropped <kind>: <why>" unless this engine logged that kind already (every time
    // outside an engine's frame).
    static void Drop(std::string_view kind, std::string_view why);

private:
    bool Coordinate(float value) const;
    bool Bar(float value) const;

    float topSpeed = 0;  // already with SpeedMargin; 0: no limit but finiteness
    float topVital = 0;  // already with VitalMargin; 0: no limit but finiteness
};

}  // namespace sw
