// The driver's view of game state: the local player from the hub, the room's world through a
// WorldQuery the game provides. Kept apart from the engine-level operations so Driver.cpp needs
// no game logic.
#pragma once

#include "app/driver/WorldQuery.h"

#include <functional>

namespace sw {

class Driver;

// The view of the room on show, or null outside a room. Called for every request that reads it.
using WorldQueryProvider = std::function<const WorldQuery*()>;

// Replaces the driver's "player" query with the hub's local player state (null before login),
// and its "world" query and "entity" condition with what `world` shows (empty without one).
void AddGameQueries(Driver& driver, WorldQueryProvider world = {});

}  // namespace sw
