// The send side of a crowded room's relay tick: 500 players in one place, half of them moving,
// each mover's relayed move (a 40-byte frame) sent to the 499 others. Every send is what the
// room's send function does for one recipient: find the session by id, then queue the frame on
// it. The sessions are real connections on loopback, drained between ticks; only the sends are
// timed (the writes they start run after the tick). Two orders:
//   SessionFanOut/500/0   mover by mover: each move to every watcher in turn (a session look-up
//                         per frame, and every frame lands in another connection's queue)
//   SessionFanOut/500/1   watcher by watcher, as the room relays: one look-up per watcher, then
//                         its moves one after the other into its queue
// Goal: the 124,750 sends of a tick well within the room's 10 ms tick budget.
#include "server/Session.h"

#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Two descriptors a player: a system's default soft limit of 1024 leaves little room at 500.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void SessionFanOut(benchmark::State& state) {
    RaiseDescriptorLimit();
    const int players = static_cast<int>(state.range(0));
    const bool byWatcher = state.range(1) != 0;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    std::vector<asio::ip::tcp::socket> clients;
    std::unordered_map<std::uint64_t, std::shared_ptr<sw::Session>> sessions;
    for (int i = 0; i < players; ++i) {
        clients.emplace_back(io).connect(acceptor.local_endpoint());
        clients.back().non_blocking(true);
        const auto id = static_cast<std::uint64_t>(i) + 1;
        sessions[id] = std::make_shared<sw::Session>(
            id, acceptor.accept(), [](sw::Session&, std::int16_t, std::span<const std::uint8_t>) {},
            [](sw::Session&) {});
    }
    const std::vector<std::uint8_t> move(40, 7);
    std::array<std::uint8_t, 65536> sink{};
    const auto drain = [&] {
        // Until every write is done and every byte read.
        for (bool busy = true; busy;) {
            io.poll();
            io.restart();
            busy = false;
            for (auto& client : clients) {
                std::error_code error;
                while (client.read_some(asio::buffer(sink), error) > 0) {
                    busy = true;
                }
            }
        }
    };
    long sends = 0;
    int tick = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto send = [&](sw::Session& session) {
            if (session.IsOpen() && !session.QueueFull()) {
                session.Send(201, move);
                ++sends;
            }
        };
        if (byWatcher) {
            for (int to = 0; to < players; ++to) {
                const auto found = sessions.find(static_cast<std::uint64_t>(to + 1));
                for (int mover = tick % 2; mover < players; mover += 2) {
                    if (mover != to && found != sessions.end()) send(*found->second);
                }
            }
        } else {
            for (int mover = tick % 2; mover < players; mover += 2) {
                for (int to = 0; to < players; ++to) {
                    if (to == mover) continue;
                    const auto found = sessions.find(static_cast<std::uint64_t>(to + 1));
                    if (found != sessions.end()) send(*found->second);
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        drain();
        ++tick;
    }
    int open = 0;
    for (const auto& [id, session] : sessions) open += session->IsOpen() ? 1 : 0;
    state.counters["sends_per_tick"] = tick > 0 ? static_cast<double>(sends) / tick : 0;
    state.counters["sessions_open"] = open;
}
BENCHMARK(SessionFanOut)->Args({500, 0})->Args({500, 1})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
