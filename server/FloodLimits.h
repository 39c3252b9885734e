// What one game-server connection, and one address, may send before the server stops listening.
#pragma once

#include "server/RateLimit.h"

#include <chrono>

namespace sw {

// Read on the network thread, on the idle clock (IdleLimits::Clock), so tests step it.
struct FloodLimits {
    // Frames a connection may send: a client sends about 15 a second at most (ten move reports,
    // a ping, a few operations), so these are never reached in play. Frames beyond it are dropped.
    RateLimit Frames{200, 1000};
    // A connection that had more than MaxDrops frames dropped within a DropWindow (which opens
    // at the first drop after the last window ended) is closed at its next drop once the window
    // is over.
    int MaxDrops = 1000;
    std::chrono::milliseconds DropWindow{10000};
    // Registrations (each a durable write and an account): a person tries a name or a few; a
    // load test registers hundreds of players from one address at once.
    RateLimit RegistrationsPerConnection = RateLimit::Per(40, 600);
    RateLimit RegistrationsPerAddress = RateLimit::Per(600, 60);
};

}  // namespace sw
