// The HTTP gate's connections: its own listening socket and accept loop, a fixed set of worker
// threads fed from a bounded queue, and a deadline for reading each request. cpp-httplib parses
// and routes the requests (its routes are registered on this object as on any httplib::Server)
// over a stream of ours, so its own per-read time-out, which a client sending a header line
// every few seconds never trips, is not what bounds a request.
//
// What it refuses, before any byte of the request is read (on the accept thread):
//   503  the queue of connections waiting for a worker is full (GateLimits::MaxQueued)
//   429  the peer's address has ConnectionsPerAddress connections in the gate already
// and on a worker:
//   408  the request's headers and body did not arrive within RequestDeadline
// The connections of one address hold at most WorkersPerAddress workers at once; the others
// wait in the queue, so slow connections from one address leave the other workers free.
#pragma once

#include "server/GateLimits.h"

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sw {

class GateListener : public httplib::Server {
public:
    explicit GateListener(GateLimits limits);
    ~GateListener() override;
    GateListener(const GateListener&) = delete;
    GateListener& operator=(const GateListener&) = delete;

    // Binds and listens (SO_REUSEADDR only, the system's largest backlog); the bound port (port
    // 0: any free one), or nullopt (logged).
    std::optional<std::uint16_t> Open(const std::string& bindAddress, std::uint16_t port);
    // Starts the accept thread and the workers, after Open; false (logged) when it cannot.
    bool Run();
    // Stops accepting, closes every waiting connection, cuts the ones being read and joins
    // every thread. Idempotent.
    void Close();

    // Connections refused at once (503 and 429) and requests cut at their deadline (408)
    // since Run; connections waiting for a worker and on one now.
    std::uint64_t Refused() const;
    std::uint64_t TimedOut() const;
    std::size_t Waiting() const;
    std::size_t Serving() const;

private:
    struct Job {
        int Socket = -1;
        std::string Address;
        int Port = 0;
    };
    // A refused connection whose answer is written: it is read until the peer closes (or a
    // moment passes), so the close does not reset the connection before the answer is read.
    struct Closing {
        int Socket = -1;
        std::chrono::steady_clock::time_point Until;
    };

    void AcceptLoop();
    void AcceptReady();
    void Refuse(int socket, const char* answer);
    void DrainClosing(bool stopping);
    void Work();
    // The first waiting job whose address may have one more worker, or none.
    std::optional<Job> TakeJob();
    void Serve(const Job& job);

    const GateLimits limits;
    int listening = -1;
    int wakeRead = -1;  // a byte on the pipe wakes the accept loop to stop
    int wakeWrite = -1;
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::vector<Closing> closing;  // accept thread only

    mutable std::mutex mutex;
    std::condition_variable jobReady;
    bool stopping = false;
    bool closed = false;  // the totals were logged
    std::deque<Job> queue;
    std::unordered_map<std::string, std::size_t> inGate;  // per address: waiting or served
    std::unordered_map<std::string, int> serving;         // per address: on a worker
    std::unordered_set<int> reading;                      // sockets on a worker, cut by Close
    std::uint64_t refused = 0;
    std::uint64_t timedOut = 0;
};

}  // namespace sw
