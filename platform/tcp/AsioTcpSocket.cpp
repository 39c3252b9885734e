// TcpSocket on standalone Asio. Every completion of a socket runs on its network thread, one at a
// time: the socket's own, or one of the threads a `SharedTcpThread` lends, in turn, to the
// sockets made while it exists (many headless clients in one process share them). Calls from
// the owner are dispatched onto that thread, except a write that finds nothing queued before
// it: that one is tried at once from the caller's thread (non-blocking), and when it goes out
// whole nothing at all reaches the worker - no handler, no report - which spares every such
// frame a wake-up of the worker. Whatever it cannot finish goes to the worker's queue behind
// it, in order.
//
// The socket's state lives in a core that the pending handlers share, so a socket can go while
// its handlers are still queued on a thread that others keep running; a handler of a socket
// whose owner is gone finishes without calling the owner's completion.
#include "platform/tcp/TcpNetworkThread.h"
#include "platform/tcp/TcpSocket.h"

#include <asio.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace sw {

using asio::ip::tcp;

namespace {

std::mutex sharedMutex;
std::weak_ptr<TcpNetworkPool> sharedPool;  // guarded by sharedMutex

class AsioTcpSocket final : public TcpSocket {
public:
    explicit AsioTcpSocket(std::shared_ptr<TcpNetworkThread> onThread)
        : thread(std::move(onThread)), core(std::make_shared<Core>(thread->io)) {
        core->OpenFresh();
    }

    ~AsioTcpSocket() override {
        Close();
        if (used) {
            // Closed on the network thread before the owner's buffers go: a read still pending
            // ends there, and nothing is read into memory the owner frees next.
            if (thread->OnWorker()) {
                core->CloseNow();
            } else {
                std::promise<void> closed;
                auto done = closed.get_future();
                asio::post(thread->io, [c = core, &closed] {
                    c->CloseNow();
                    closed.set_value();
                });
                done.wait();
            }
        }
        {
            std::lock_guard lock(core->callMutex);  // waits for a completion that is running
            core->ownerGone = true;
        }
    }

    void Connect(const std::string& host, std::uint16_t port, Completion done) override {
        Use();
        asio::dispatch(thread->io, [c = core, host, port, done = std::move(done)]() mutable {
            c->resolver.async_resolve(
                tcp::v4(), host, std::to_string(port),
                [c, done = std::move(done)](const asio::error_code& ec, tcp::resolver::results_type results) mutable {
                    if (ec || results.empty()) {
                        c->Deliver(done, c->Failure(ec ? ec : asio::error::host_not_found));
                        return;
                    }
                    auto first = results.begin();
                    Core::ConnectTo(c, std::move(results), first, std::move(done));
                });
        });
    }

    void ReadSome(std::span<std::uint8_t> into, Completion done) override {
        Use();
        asio::dispatch(thread->io, [c = core, into, done = std::move(done)]() mutable {
            c->socket.async_read_some(asio::buffer(into.data(), into.size()),
                                      [c, done = std::move(done)](const asio::error_code& ec, std::size_t bytes) {
                                          if (ec == asio::error::eof) {
                                              c->connected = false;
                                              c->Deliver(done, {ETcpStatus::Closed, 0, "connection closed by peer"});
                                          } else if (ec) {
                                              c->Deliver(done, c->Failure(ec));
                                          } else {
                                              c->Deliver(done, {ETcpStatus::Ok, bytes, {}});
                                          }
                                      });
        });
    }

    void Write(std::vector<std::uint8_t> frame, Completion failed) override {
        Use();
        {
            std::lock_guard lock(core->descriptorMutex);
            if (core->queuedWrites == 0 && core->connected && !core->closedByOwner) {
                const ssize_t sent =
                    ::send(core->socket.native_handle(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (sent == static_cast<ssize_t>(frame.size())) return;  // out whole: nothing to report
                // Partly sent, or not at all (a full buffer, an error): the worker writes the
                // rest and reports what happens.
                if (sent > 0) frame.erase(frame.begin(), frame.begin() + sent);
            }
            ++core->queuedWrites;
        }
        asio::dispatch(thread->io, [c = core, frame = std::move(frame), failed = std::move(failed)]() mutable {
            c->writes.push_back({std::move(frame), std::move(failed)});
            if (c->writes.size() == 1) Core::WriteFront(c);
        });
    }

    void Close() override {
        core->closedByOwner = true;
        core->connected = false;
        if (!used) {
            // Never used: nothing pending; the owner's thread closes it.
            core->CloseNow();
            return;
        }
        asio::dispatch(thread->io, [c = core] { c->CloseNow(); });
    }

    bool IsConnected() const override { return core->connected; }

    std::string RemoteEndpoint() const override {
        std::lock_guard lock(core->endpointMutex);
        return core->remote;
    }

private:
    struct PendingWrite {
        std::vector<std::uint8_t> Frame;
        Completion Failed;
    };

    struct Core {
        explicit Core(asio::io_context& io) : socket(io), resolver(io) {}

        // Runs the owner's completion unless the owner is gone.
        void Deliver(const Completion& done, const TcpResult& result) {
            std::lock_guard lock(callMutex);
            if (!ownerGone && done) done(result);
        }

        // A socket opened for IPv4 with the no-delay option, ready for a connect attempt.
        void OpenFresh() {
            asio::error_code ignored;
            std::lock_guard lock(descriptorMutex);
            socket.close(ignored);
            socket.open(tcp::v4(), ignored);
            socket.set_option(tcp::no_delay(true), ignored);
        }

        void CloseNow() {
            asio::error_code ignored;
            resolver.cancel();
            std::lock_guard lock(descriptorMutex);  // no direct write is on this descriptor
            if (!socket.is_open()) return;
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        }

        TcpResult Failure(const asio::error_code& ec) {
            connected = false;
            if (closedByOwner || ec == asio::error::operation_aborted) return {ETcpStatus::Aborted, 0, "closed"};
            return {ETcpStatus::Failed, 0, ec.message()};
        }

        // Tries the resolved addresses in order until one accepts.
        static void ConnectTo(const std::shared_ptr<Core>& c, tcp::resolver::results_type results,
                              tcp::resolver::results_type::iterator at, Completion done) {
            if (c->closedByOwner) {
                c->Deliver(done, c->Failure(asio::error::operation_aborted));
                return;
            }
            tcp::endpoint endpoint = *at;
            c->socket.async_connect(endpoint, [c, results = std::move(results), at,
                                               done = std::move(done)](const asio::error_code& ec) mutable {
                if (!ec && !c->closedByOwner) {
                    asio::error_code ignored;
                    c->socket.set_option(tcp::no_delay(true), ignored);
                    auto peer = c->socket.remote_endpoint(ignored);
                    {
                        std::lock_guard lock(c->endpointMutex);
                        c->remote = peer.address().to_string() + ":" + std::to_string(peer.port());
                    }
                    c->connected = true;
                    c->Deliver(done, {ETcpStatus::Ok, 0, {}});
                    return;
                }
                auto next = std::next(at);
                if (ec && ec != asio::error::operation_aborted && !c->closedByOwner && next != results.end()) {
                    c->OpenFresh();
                    ConnectTo(c, std::move(results), next, std::move(done));
                    return;
                }
                c->Deliver(done, c->Failure(ec ? ec : asio::error::operation_aborted));
            });
        }

        static void WriteFront(const std::shared_ptr<Core>& c) {
            auto& front = c->writes.front();
            asio::async_write(c->socket, asio::buffer(front.Frame), [c](const asio::error_code& ec, std::size_t) {
                PendingWrite finished = std::move(c->writes.front());
                c->writes.pop_front();
                {
                    std::lock_guard lock(c->descriptorMutex);
                    --c->queuedWrites;
                }
                if (ec && finished.Failed) c->Deliver(finished.Failed, c->Failure(ec));
                if (!c->writes.empty()) WriteFront(c);
            });
        }

        tcp::socket socket;
        tcp::resolver resolver;
        std::deque<PendingWrite> writes;  // network thread only
        // Guards the descriptor between a direct write from the owner's thread and the worker's
        // close or reopen, and counts the writes handed to the worker and not finished yet.
        std::mutex descriptorMutex;
        std::size_t queuedWrites = 0;
        std::atomic<bool> connected{false};
        std::atomic<bool> closedByOwner{false};
        mutable std::mutex endpointMutex;
        std::string remote;
        // Held while a completion runs; recursive, since a completion may destroy its socket.
        std::recursive_mutex callMutex;
        bool ownerGone = false;  // guarded by callMutex
    };

    void Use() {
        used = true;
        thread->Start();
    }

    std::shared_ptr<TcpNetworkThread> thread;  // outlives the core's last use by this object
    std::shared_ptr<Core> core;
    // Set by the first operation: the owner's Write, or a read the transport starts from a
    // completion on the network thread.
    std::atomic<bool> used{false};
};

}  // namespace

SharedTcpThread::SharedTcpThread(int threads) : pool(std::make_shared<TcpNetworkPool>(threads)) {
    std::lock_guard lock(sharedMutex);
    sharedPool = pool;
}

SharedTcpThread::~SharedTcpThread() {
    std::lock_guard lock(sharedMutex);
    if (sharedPool.lock() == pool) sharedPool.reset();
}

std::shared_ptr<TcpNetworkThread> TcpNetworkThread::ForNewSocket() {
    {
        std::lock_guard lock(sharedMutex);
        if (const auto shared = sharedPool.lock()) return shared->Next();
    }
    return std::make_shared<TcpNetworkThread>();
}

std::unique_ptr<TcpSocket> CreateTcpSocketOn(std::shared_ptr<TcpNetworkThread> thread) {
    return std::make_unique<AsioTcpSocket>(std::move(thread));
}

std::unique_ptr<TcpSocket> CreateTcpSocket() { return CreateTcpSocketOn(TcpNetworkThread::ForNewSocket()); }

}  // namespace sw
