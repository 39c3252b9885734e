// TcpSocket on standalone Asio: one io_context served by one worker thread, so every completion
// of a socket runs on that thread, one at a time. Calls from the owner are dispatched onto it,
// except a write that finds nothing queued before it: that one is tried at once from the
// caller's thread (non-blocking), which spares a frame the wake-up of the worker on its way
// out. Whatever it cannot finish goes to the worker's queue behind it, in order.
#include "platform/tcp/TcpSocket.h"

#include <asio.hpp>

#include <sys/socket.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace sw {

namespace {

using asio::ip::tcp;

class AsioTcpSocket final : public TcpSocket {
public:
    AsioTcpSocket() : work(asio::make_work_guard(io)), socket(io), resolver(io) { OpenFresh(); }

    ~AsioTcpSocket() override {
        Close();
        // Pending handlers are dropped without running: the owner is going away.
        work.reset();
        io.stop();
        if (worker.joinable()) worker.join();
    }

    void Connect(const std::string& host, std::uint16_t port, Completion done) override {
        StartWorker();
        asio::dispatch(io, [this, host, port, done = std::move(done)]() mutable {
            resolver.async_resolve(
                tcp::v4(), host, std::to_string(port),
                [this, done = std::move(done)](const asio::error_code& ec,
                                               tcp::resolver::results_type results) mutable {
                    if (ec || results.empty()) {
                        done(Failure(ec ? ec : asio::error::host_not_found));
                        return;
                    }
                    auto first = results.begin();
                    ConnectTo(std::move(results), first, std::move(done));
                });
        });
    }

    void ReadSome(std::span<std::uint8_t> into, Completion done) override {
        StartWorker();
        asio::dispatch(io, [this, into, done = std::move(done)]() mutable {
            socket.async_read_some(asio::buffer(into.data(), into.size()),
                                   [this, done = std::move(done)](const asio::error_code& ec,
                                                                  std::size_t bytes) {
                                       if (ec == asio::error::eof) {
                                           connected = false;
                                           done({ETcpStatus::Closed, 0, "connection closed by peer"});
                                       } else if (ec) {
                                           done(Failure(ec));
                                       } else {
                                           done({ETcpStatus::Ok, bytes, {}});
                                       }
                                   });
        });
    }

    void Write(std::vector<std::uint8_t> frame, Completion done) override {
        StartWorker();
        {
            std::lock_guard lock(descriptorMutex);
            if (queuedWrites == 0 && connected && !closedByOwner) {
                const ssize_t sent =
                    ::send(socket.native_handle(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (sent == static_cast<ssize_t>(frame.size())) {
                    if (done) {
                        asio::post(io, [done = std::move(done), sent] {
                            done({ETcpStatus::Ok, static_cast<std::size_t>(sent), {}});
                        });
                    }
                    return;
                }
                // Partly sent, or not at all (a full buffer, an error): the worker writes the
                // rest and reports what happens.
                if (sent > 0) frame.erase(frame.begin(), frame.begin() + sent);
            }
            ++queuedWrites;
        }
        asio::dispatch(io, [this, frame = std::move(frame), done = std::move(done)]() mutable {
            writes.push_back({std::move(frame), std::move(done)});
            if (writes.size() == 1) WriteFront();
        });
    }

    void Close() override {
        closedByOwner = true;
        connected = false;
        if (!workerStarted) {
            // Never used: no thread, nothing pending; the owner's thread closes it.
            asio::error_code ignored;
            socket.close(ignored);
            return;
        }
        asio::dispatch(io, [this] {
            asio::error_code ignored;
            resolver.cancel();
            std::lock_guard lock(descriptorMutex);  // no direct write is on this descriptor
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        });
    }

    bool IsConnected() const override { return connected; }

    std::string RemoteEndpoint() const override {
        std::lock_guard lock(endpointMutex);
        return remote;
    }

private:
    struct PendingWrite {
        std::vector<std::uint8_t> Frame;
        Completion Done;
    };

    // The worker thread starts with the first operation, so a socket that is made and never
    // used (a hub that never connects) costs no thread. Called on the owner's thread.
    void StartWorker() {
        if (workerStarted) return;
        workerStarted = true;
        worker = std::thread([this] { io.run(); });
    }

    // A socket opened for IPv4 with the no-delay option, ready for a connect attempt.
    void OpenFresh() {
        asio::error_code ignored;
        std::lock_guard lock(descriptorMutex);
        socket.close(ignored);
        socket.open(tcp::v4(), ignored);
        socket.set_option(tcp::no_delay(true), ignored);
    }

    TcpResult Failure(const asio::error_code& ec) {
        connected = false;
        if (closedByOwner || ec == asio::error::operation_aborted) {
            return {ETcpStatus::Aborted, 0, "closed"};
        }
        return {ETcpStatus::Failed, 0, ec.message()};
    }

    // Tries the resolved addresses in order until one accepts.
    void ConnectTo(tcp::resolver::results_type results, tcp::resolver::results_type::iterator at,
                   Completion done) {
        if (closedByOwner) {
            done(Failure(asio::error::operation_aborted));
            return;
        }
        tcp::endpoint endpoint = *at;
        socket.async_connect(endpoint, [this, results = std::move(results), at,
                                        done = std::move(done)](const asio::error_code& ec) mutable {
            if (!ec && !closedByOwner) {
                asio::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                auto peer = socket.remote_endpoint(ignored);
                {
                    std::lock_guard lock(endpointMutex);
                    remote = peer.address().to_string() + ":" + std::to_string(peer.port());
                }
                connected = true;
                done({ETcpStatus::Ok, 0, {}});
                return;
            }
            auto next = std::next(at);
            if (ec && ec != asio::error::operation_aborted && !closedByOwner && next != results.end()) {
                OpenFresh();
                ConnectTo(std::move(results), next, std::move(done));
                return;
            }
            done(Failure(ec ? ec : asio::error::operation_aborted));
        });
    }

    void WriteFront() {
        auto& front = writes.front();
        asio::async_write(socket, asio::buffer(front.Frame),
                          [this](const asio::error_code& ec, std::size_t bytes) {
                              PendingWrite finished = std::move(writes.front());
                              writes.pop_front();
                              {
                                  std::lock_guard lock(descriptorMutex);
                                  --queuedWrites;
                              }
                              if (finished.Done) {
                                  finished.Done(ec ? Failure(ec) : TcpResult{ETcpStatus::Ok, bytes, {}});
                              }
                              if (!writes.empty()) WriteFront();
                          });
    }

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    tcp::socket socket;
    tcp::resolver resolver;
    std::deque<PendingWrite> writes;  // worker thread only
    // Guards the descriptor between a direct write from the owner's thread and the worker's
    // close or reopen, and counts the writes handed to the worker and not finished yet.
    std::mutex descriptorMutex;
    std::size_t queuedWrites = 0;
    std::atomic<bool> connected{false};
    std::atomic<bool> closedByOwner{false};
    mutable std::mutex endpointMutex;
    std::string remote;
    std::atomic<bool> workerStarted{false};
    std::thread worker;
};

}  // namespace

std::unique_ptr<TcpSocket> CreateTcpSocket() { return std::make_unique<AsioTcpSocket>(); }

}  // namespace sw
