#include "server/room/RoomMovement.h"

#include "server/ServerTables.h"
#include "server/room/RoomMath.h"

#include <algorithm>
#include <cmath>

namespace sw {

using RoomMath::Clamp;
using RoomMath::Due;
using RoomMath::Finite;

void RoomMovement::OnMove(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpMove move;
    if (!move.ParseFromString(data) || !Finite(move.x(), move.y()) ||
        !Finite(move.velocityx(), move.velocityy())) {
        return state.LogRefusal(player, "Move refused: not a movement report");
    }
    ApplyReport(player, move.x(), move.y(), now);
    // Others extrapolate along the velocity, so it is held to the role's speed as well.
    const float velocity = std::hypot(move.velocityx(), move.velocityy());
    if (velocity > player.Speed && velocity > 0) {
        move.set_velocityx(move.velocityx() * player.Speed / velocity);
        move.set_velocityy(move.velocityy() * player.Speed / velocity);
    }
    move.set_x(player.X);
    move.set_y(player.Y);
    player.PendingMove = move;
}

void RoomMovement::OnStopMove(RoomPlayer& player, const std::string& data, double now) {
    protocol::OpStopMove stop;
    if (!stop.ParseFromString(data) || !Finite(stop.x(), stop.y())) {
        return state.LogRefusal(player, "StopMove refused: not a stop report");
    }
    ApplyReport(player, stop.x(), stop.y(), now);
    player.PendingMove.reset();  // the stop point supersedes any movement not yet relayed
    stop.set_x(player.X);
    stop.set_y(player.Y);
    outbox.SendOp(area.Watchers(player, false), protocol::StopMove, player.Entity, stop);
}

void RoomMovement::OnShowHandProp(RoomPlayer& player, const std::string& data) {
    protocol::OpShowHandProp show;
    if (!show.ParseFromString(data)) {
        return state.LogRefusal(player, "ShowHandProp refused: does not parse");
    }
    if (show.prop() != 0 && (!state.World.Prop(show.prop()) || player.Bag.Count(show.prop()) < 1)) {
        return state.LogRefusal(
            player, "ShowHandProp refused: prop " + std::to_string(show.prop()) + " not in the bag");
    }
    player.HandProp = show.prop();
    outbox.SendOp(area.Watchers(player, false), protocol::ShowHandProp, player.Entity, show);
}

void RoomMovement::OnOperateAnime(RoomPlayer& player, const std::string& data) {
    protocol::OpOperate operate;
    if (!operate.ParseFromString(data)) {
        return state.LogRefusal(player, "OperateAnime refused: does not parse");
    }
    if (operate.resid() != 0 && !resources.Contains(operate.resid())) {
        return state.LogRefusal(
            player, "OperateAnime refused: resource " + std::to_string(operate.resid()) + " not in the room");
    }
    if (operate.curhandprop() != 0 && player.Bag.Count(operate.curhandprop()) < 1) {
        return state.LogRefusal(player, "OperateAnime refused: prop " +
                                            std::to_string(operate.curhandprop()) + " not in the bag");
    }
    protocol::OpAnime anime;
    anime.set_resid(operate.resid());
    anime.set_curhandprop(operate.curhandprop());
    outbox.SendOp(area.Watchers(player, false), protocol::OperateAnime, player.Entity, anime);
}

void RoomMovement::OnAttackAnime(RoomPlayer& player, const std::string& data) {
    protocol::OpAttack attack;
    if (!attack.ParseFromString(data) || !Finite(attack.direction().x(), attack.direction().y())) {
        return state.LogRefusal(player, "AttackAnime refused: does not parse");
    }
    if (attack.weapon() != 0 && player.Bag.Count(attack.weapon()) < 1) {
        return state.LogRefusal(
            player, "AttackAnime refused: weapon " + std::to_string(attack.weapon()) + " not in the bag");
    }
    protocol::OpAttackAnimeResp anime;
    anime.mutable_position()->set_x(player.X);
    anime.mutable_position()->set_y(player.Y);
    *anime.mutable_direction() = attack.direction();
    anime.set_prop(attack.weapon());
    // The attacker's own client plays the attack only when this arrives.
    outbox.SendOp(area.Watchers(player, true), protocol::AttackAnime, player.Entity, anime);
}

void RoomMovement::Tick(double now) {
    // Every due move is serialized once and noted for each of its watchers; then each watcher
    // gets its moves in one batch, in the movers' order.
    const double interval = state.Tables.Global.roleupdaterate();
    protocol::OpPack pack;
    for (auto& [id, player] : state.Players) {
        if (!player.PendingMove || !Due(now, player.LastMoveRelayAt + interval)) {
            continue;
        }
        pack.set_optype(protocol::Move);
        pack.set_oprole(player.Entity);
        pack.set_data(player.PendingMove->SerializeAsString());
        player.PendingMove.reset();
        player.LastMoveRelayAt = now;
        const auto& watchers = area.WatchedBy(player);
        if (!watchers.empty()) {
            outbox.QueueRelay(pack, watchers);
        }
    }
    outbox.SendRelays();
}

void RoomMovement::ApplyReport(RoomPlayer& player, float x, float y, double now) {
    const double speed = std::max(0.0f, player.Speed);
    const double elapsed = std::max(0.0, now - player.LastReportAt);
    player.Travel = static_cast<float>(std::min(speed * MoveWindow, player.Travel + speed * elapsed));
    const float available = player.Travel + static_cast<float>(speed * MoveJitter);
    float dx = x - player.X;
    float dy = y - player.Y;
    float distance = std::sqrt(dx * dx + dy * dy);
    if (distance > available) {
        state.LogRefusal(player, "moved " + std::to_string(distance) + " with an allowance of " +
                                     std::to_string(available) + ", shortened");
        const float scale = std::max(0.0f, available) / distance;
        dx *= scale;
        dy *= scale;
        distance = std::max(0.0f, available);
    }
    player.Travel -= distance;
    player.X = Clamp(player.X + dx, 0.0f, WorldTables::IslandSize);
    player.Y = Clamp(player.Y + dy, 0.0f, WorldTables::IslandSize);
    player.LastReportAt = now;
    area.File(player);
}

}  // namespace sw
