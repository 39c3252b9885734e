#include "net/WireCheck.h"

#include "config/Global.h"
#include "platform/core/LogOnce.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sw {

WireCheck::WireCheck(const Global& tables) {
    const pbcfg::RoleCfg& role = tables.RoleLevelConfig.Cfg();
    float speed = std::max({role.speed(), role.zombiespeed(), role.zombiemaxspeed()});
    for (const pbcfg::AICfg& kind : tables.AIConfig.All()) speed = std::max({speed, kind.walkspeed(), kind.runspeed()});
    topSpeed = std::isfinite(speed) && speed > 0 ? speed * SpeedMargin : 0.0f;
    float vital = 0;
    for (const pbcfg::RoleLevelCfg& level : role.levelcfg())
        vital = std::max({vital, level.maxblood(), level.maxhunger(), level.maxthirst()});
    for (const pbcfg::ZombieLevelCfg& level : role.zombielevelcfgs()) vital = std::max(vital, level.maxblood());
    topVital = std::isfinite(vital) && vital > 0 ? vital * VitalMargin : 0.0f;
}

void WireCheck::Drop(std::string_view kind, std::string_view why) {
    LogErrorOnce("wire " + std::string(kind),
                 "dropped " + std::string(kind) + ": " + std::string(why) + " (further ones are not logged)");
}

bool WireCheck::Coordinate(float value) const {
    return std::isfinite(value) && value >= -IslandMargin && value <= IslandSize + IslandMargin;
}

bool WireCheck::Bar(float value) const {
    return std::isfinite(value) && value >= -(topVital > 0 ? topVital : INFINITY) &&
           value <= (topVital > 0 ? topVital : INFINITY);
}

bool WireCheck::Place(const pbcomm::Point& point, std::string_view kind) const {
    if (Coordinate(point.x()) && Coordinate(point.y())) return true;
    Drop(kind, "a place off the island (" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")");
    return false;
}

bool WireCheck::Direction(const pbcomm::Point& direction, std::string_view kind) const {
    const auto fine = [](float v) { return std::isfinite(v) && std::abs(v) <= MaxDirection; };
    if (fine(direction.x()) && fine(direction.y())) return true;
    Drop(kind, "a direction that is not one (" + std::to_string(direction.x()) + ", " +
                   std::to_string(direction.y()) + ")");
    return false;
}

bool WireCheck::Speed(float speed, std::string_view kind) const {
    if (std::isfinite(speed) && speed >= 0 && (topSpeed == 0 || speed <= topSpeed)) return true;
    Drop(kind, "speed " + std::to_string(speed));
    return false;
}

bool WireCheck::Entity(const protocol::EntityData& data, std::string_view kind) const {
    pbcomm::Point at;
    at.set_x(data.posx());
    at.set_y(data.posy());
    return Place(at, kind) && Speed(data.speed(), kind);
}

bool WireCheck::Move(const protocol::OpMove& move) const {
    pbcomm::Point at;
    at.set_x(move.x());
    at.set_y(move.y());
    if (!Place(at, "OpMove")) return false;
    const float vx = move.velocityx();
    const float vy = move.velocityy();
    if (!std::isfinite(vx) || !std::isfinite(vy)) {
        Drop("OpMove", "velocity (" + std::to_string(vx) + ", " + std::to_string(vy) + ")");
        return false;
    }
    return Speed(std::hypot(vx, vy), "OpMove");
}

bool WireCheck::StopMove(const protocol::OpStopMove& stop) const {
    pbcomm::Point at;
    at.set_x(stop.x());
    at.set_y(stop.y());
    return Place(at, "OpStopMove");
}

bool WireCheck::AttackAnime(const protocol::OpAttackAnimeResp& attack) const {
    return Place(attack.position(), "OpAttackAnimeResp") && Direction(attack.direction(), "OpAttackAnimeResp");
}

bool WireCheck::Attack(const protocol::OpAttackResp& attack) const {
    return Place(attack.position(), "OpAttackResp") && Direction(attack.direction(), "OpAttackResp");
}

bool WireCheck::NatureRes(const protocol::NatureResDynamic& res, std::string_view kind) const {
    return Place(res.pos(), kind);
}

bool WireCheck::Vitals(const protocol::UpdateRoleRes& data) const {
    if (std::isfinite(data.onlinetime()) && data.onlinetime() >= 0 && Bar(data.curblood()) && Bar(data.hunger()) &&
        Bar(data.thirst()))
        return true;
    Drop("UpdateRoleRes", "online time " + std::to_string(data.onlinetime()) + ", health " +
                              std::to_string(data.curblood()) + ", hunger " + std::to_string(data.hunger()) +
                              ", thirst " + std::to_string(data.thirst()));
    return false;
}

bool WireCheck::MakeReply(const protocol::PropMakeResp& resp) const {
    if (Bar(resp.hunger()) && Bar(resp.thirst())) return true;
    Drop("PropMakeResp", "hunger " + std::to_string(resp.hunger()) + ", thirst " + std::to_string(resp.thirst()));
    return false;
}

bool WireCheck::Wander(const protocol::AIWander& wander) const {
    return Place(wander.curpos(), "AIWander") && Place(wander.target(), "AIWander");
}

bool WireCheck::Chase(const protocol::AIChase& chase) const {
    return Place(chase.curpos(), "AIChase") && Speed(chase.speed(), "AIChase");
}

bool WireCheck::RunAway(const protocol::AIRunAway& run) const {
    return Place(run.curpos(), "AIRunAway") && Place(run.target(), "AIRunAway");
}

bool WireCheck::CreatureAction(const protocol::AIAction& action) const {
    switch (action.type()) {
        case protocol::Idle: {
            pbcomm::Point point;
            return !point.ParseFromString(action.data()) || Place(point, "AIAction Idle");
        }
        case protocol::Wander: {
            protocol::AIWander wander;
            return !wander.ParseFromString(action.data()) || Wander(wander);
        }
        case protocol::Chase: {
            protocol::AIChase chase;
            return !chase.ParseFromString(action.data()) || Chase(chase);
        }
        case protocol::RunAway: {
            protocol::AIRunAway run;
            return !run.ParseFromString(action.data()) || RunAway(run);
        }
        default:
            return true;
    }
}

}  // namespace sw
