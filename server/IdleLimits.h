// How long a game-server connection may stay silent before it is closed.
#pragma once

#include <chrono>
#include <functional>

namespace sw {

// When idle connections are closed, so sockets that never speak cannot use up the server's
// descriptors. Clock is the idle clock (steady_clock::now when empty; tests step their own).
struct IdleLimits {
    std::chrono::milliseconds Handshake{10000};  // to pass the version check
    std::chrono::milliseconds Idle{60000};       // without any command, once the version passed
    std::chrono::milliseconds CheckPeriod{1000};  // how often connections are looked at
    std::function<std::chrono::steady_clock::time_point()> Clock;
};

}  // namespace sw
