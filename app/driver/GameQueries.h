// The driver's view of game state: the local player from the hub. Kept apart from the
// engine-level operations so Driver.cpp needs no game logic.
#pragma once

namespace sw {

class Driver;

// Replaces the driver's "player" query with the hub's local player state (null before login).
void AddGameQueries(Driver& driver);

}  // namespace sw
