// How the HTTP gate holds against slow clients, many connections and floods of reports.
#pragma once

#include "server/RateLimit.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sw {

// Read by the gate's threads. A client asks twice at start-up (discovery, the version query),
// each a small request sent at once, and posts an error report now and then.
struct GateLimits {
    // Threads that read requests and answer them.
    int Workers = 16;
    // Accepted connections waiting for a worker; a connection beyond it is answered 503.
    std::size_t MaxQueued = 1024;
    // Workers the connections of one address may hold at once; its further connections wait
    // their turn (never refused for it), so one address's slow connections hold only these.
    int WorkersPerAddress = 4;
    // Connections of one address in the gate at once (waiting or served); beyond it, 429. A
    // load test starts hundreds of clients on one machine at once.
    std::size_t ConnectionsPerAddress = 768;
    // Time to receive a request's headers and body, from a worker's first read; then 408 and
    // the connection is closed. Bytes of a request beyond MaxRequestBytes close it too.
    std::chrono::milliseconds RequestDeadline{5000};
    std::size_t MaxRequestBytes = std::size_t{128} * 1024;
    // A reply that cannot be written for this long (the client reads nothing) is given up.
    std::chrono::milliseconds WriteTimeout{5000};
    // Error reports one address may post; beyond it, 429.
    RateLimit ErrorReports = RateLimit::Per(60, 60);
    // The error-report log moves aside to <file>.1 (replacing an older one) before it would
    // grow beyond this, so the two files hold at most twice this.
    std::uintmax_t BugLogMaxBytes = std::uintmax_t{16} * 1024 * 1024;
    // The clock of the report limit; empty: the steady clock (tests step their own).
    std::function<std::chrono::steady_clock::time_point()> Clock;
};

}  // namespace sw
