// Inside the tcp library only: the network threads the Asio sockets run their completions on,
// so that a socket layered over another (the network simulator) can run its timers on the same
// thread as the socket beneath it and stay single-threaded.
#pragma once

#include "platform/tcp/TcpSocket.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sw {

// One io_context served by one worker thread, started with the first operation, so a socket
// that is made and never used (a hub that never connects) costs no thread.
class TcpNetworkThread {
public:
    TcpNetworkThread() : work(asio::make_work_guard(io)) {}
    ~TcpNetworkThread() {
        // Pending handlers are dropped without running: every owner is gone.
        work.reset();
        io.stop();
        if (worker.joinable()) worker.join();
    }
    TcpNetworkThread(const TcpNetworkThread&) = delete;
    TcpNetworkThread& operator=(const TcpNetworkThread&) = delete;

    void Start() {
        std::call_once(started, [this] {
            worker = std::thread([this] { io.run(); });
            workerId = worker.get_id();
            running = true;
        });
    }
    bool Running() const { return running; }
    bool OnWorker() const { return running && std::this_thread::get_id() == workerId; }
    // The thread a socket made now runs on: the next of a live SharedTcpThread's, or its own.
    static std::shared_ptr<TcpNetworkThread> ForNewSocket();

    asio::io_context io;

private:
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::once_flag started;
    std::atomic<bool> running{false};
    std::thread worker;
    std::thread::id workerId;
};

// The threads of a SharedTcpThread, dealt to new sockets in turn.
class TcpNetworkPool {
public:
    explicit TcpNetworkPool(int count) {
        for (int i = 0; i < std::max(1, count); ++i) {
            threads.push_back(std::make_shared<TcpNetworkThread>());
        }
    }
    std::shared_ptr<TcpNetworkThread> Next() {
        return threads[next.fetch_add(1, std::memory_order_relaxed) % threads.size()];
    }

private:
    std::vector<std::shared_ptr<TcpNetworkThread>> threads;
    std::atomic<std::size_t> next{0};
};

// An Asio socket whose completions run on `thread`.
std::unique_ptr<TcpSocket> CreateTcpSocketOn(std::shared_ptr<TcpNetworkThread> thread);

}  // namespace sw
