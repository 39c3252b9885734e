// Players coming into a room and going: where an entering player is placed (its remembered
// point, or a free point of the start area), the game data that starts its scene, what the
// others are told when it leaves, and the periodic saves of every record.
#pragma once

#include "server/PlayerRecord.h"
#include "server/room/RoomArea.h"
#include "server/room/RoomOutbox.h"
#include "server/room/RoomResources.h"
#include "server/room/RoomState.h"

#include <cstdint>
#include <utility>

namespace sw {

class RoomPresence {
public:
    static constexpr double SaveInterval = 30.0;

    RoomPresence(RoomState& state, RoomOutbox& outbox, RoomArea& area, const RoomResources& resources)
        : state(state), outbox(outbox), area(area), resources(resources) {}

    // A room that wakes (its first player enters) saves every SaveInterval s from then.
    void Start(double now) { nextSaveAt = now + SaveInterval; }
    // The session must not be in the room (RoomWorld::Join takes it out first). A restart
    // forgets the remembered point and form.
    void Join(std::uint64_t session, std::int32_t entity, PlayerRecord& record, double now, bool restart);
    // Takes the player out, tells the others and saves the record.
    void Leave(std::uint64_t session);
    // ReqGameData: the scene's data; from now on the player is in the area of interest.
    void OnGameData(RoomPlayer& player, double now);
    // Every SaveInterval s: every player's record is saved.
    void Tick(double now);

private:
    // A random point of the start area clear of every resource and of the other players (32
    // tries; the last one otherwise).
    std::pair<float, float> SpawnPoint();

    RoomState& state;
    RoomOutbox& outbox;
    RoomArea& area;
    const RoomResources& resources;
    double nextSaveAt = 0;
};

}  // namespace sw
