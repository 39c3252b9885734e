#include "server/room/RoomFlights.h"

#include <algorithm>
#include <cmath>

namespace sw {

void RoomFlights::Throw(RoomPlayer& thrower, const pbcfg::PropCfg& weapon, float dx, float dy,
                        protocol::OpAttackResp& result) {
    const std::int32_t prop = weapon.type();
    thrower.Bag.Take(prop, 1);
    thrower.WriteBag();
    if (thrower.Bag.Count(prop) < 1 && thrower.HandProp == prop) {
        thrower.HandProp = 0;
    }
    Flight flight;
    flight.ID = state.NewId();
    flight.Prop = prop;
    flight.Thrower = thrower.Session;
    flight.ThrowerEntity = thrower.Entity;
    flight.ThrowerForm = thrower.Form;
    flight.X = thrower.X;
    flight.Y = thrower.Y;
    flight.Dx = dx;
    flight.Dy = dy;
    flight.Speed = weapon.flyspeed();
    flight.Left = std::max(0.0f, weapon.maxflydistance());
    flight.Power = weapon.power();
    const auto watchers = area.Watchers(thrower, true);
    for (const RoomPlayer* watcher : watchers) {
        flight.Watchers.push_back(watcher->Session);
    }
    result.set_flypropid(flight.ID);
    outbox.SendOp(watchers, protocol::OTAttack, thrower.Entity, result);
    flights.emplace(flight.ID, std::move(flight));
}

void RoomFlights::Tick(double now, double dt) {
    if (dt <= 0) {
        return;
    }
    std::vector<std::int32_t> ended;
    for (auto& entry : flights) {
        const std::int32_t id = entry.first;
        Flight& flight = entry.second;
        const float step = std::min(flight.Speed * static_cast<float>(dt), flight.Left);
        // The first living entity along this step's segment, other than the thrower.
        std::int32_t hit = 0;
        float hitAt = 0;
        area.ForEachWithin(flight.X, flight.Y, step + 3.0f, [&](std::int32_t entity) {
            if (entity == flight.ThrowerEntity) {
                return;
            }
            const std::optional<RoomState::HitBody> body = state.Hittable(entity);
            if (!body) {
                return;
            }
            const float x = body->X, y = body->Y, collider = body->Collider;
            const float along =
                std::clamp((x - flight.X) * flight.Dx + (y - flight.Y) * flight.Dy, 0.0f, step);
            const float side = std::hypot(flight.X + flight.Dx * along - x, flight.Y + flight.Dy * along - y);
            if (side <= collider + HitSlack && (hit == 0 || along < hitAt)) {
                hit = entity;
                hitAt = along;
            }
        });
        if (hit != 0) {
            flight.X += flight.Dx * hitAt;
            flight.Y += flight.Dy * hitAt;
            End(flight, hit);
            if (RoomPlayer* victim = state.FindByEntity(hit)) {
                vitals.Hurt(*victim, flight.Power, flight.ThrowerForm == pbcomm::FormZombie, false);
            } else if (auto found = state.Creatures.find(hit); found != state.Creatures.end()) {
                creatures.Hurt(found->second, flight.Power, flight.ThrowerEntity, now);
            }
            ended.push_back(id);
            continue;
        }
        flight.X += flight.Dx * step;
        flight.Y += flight.Dy * step;
        flight.Left -= step;
        const bool offIsland = flight.X < 0 || flight.Y < 0 || flight.X > WorldTables::IslandSize ||
                               flight.Y > WorldTables::IslandSize;
        if (flight.Left <= 1e-4f || offIsland) {
            End(flight, 0);
            ended.push_back(id);
        }
    }
    for (const std::int32_t id : ended) {
        flights.erase(id);
    }
}

void RoomFlights::End(const Flight& flight, std::int32_t target) {
    protocol::FlyPropDestroy destroyed;
    destroyed.set_id(flight.ID);
    destroyed.set_target(target);
    std::vector<const RoomPlayer*> to;
    for (const std::uint64_t session : flight.Watchers) {
        if (const RoomPlayer* watcher = state.Find(session); watcher && watcher->Active) {
            to.push_back(watcher);
        }
    }
    outbox.SendEvent(to, protocol::EvtFlyPropDestroy, destroyed);
}

}  // namespace sw
