// The driver's view of game state: the local player from the hub. Kept apart from the
// engine-level operations so Driver.cpp needs no game logic.
#pragma once

namespace sw {

class Driver;
class Engine;

// Replaces the driver's "player" query with the hub's local player state (null before login),
// its "world" query and "entity" condition with the room of the island scene.
void AddGameQueries(Driver& driver, Engine& engine);

}  // namespace sw
