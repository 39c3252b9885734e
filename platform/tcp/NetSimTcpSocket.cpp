// The simulator's socket. Its state lives in a core on the network thread of the socket beneath
// it; the owner's calls are posted there (never run inline, so a completion that reads again or
// closes does not re-enter the pump), and one timer wakes the pump at the next time something is
// due: a connect outcome, an outgoing frame, or - while a read waits - the next incoming bytes or
// the end of the stream.
#include "platform/tcp/NetSimTcpSocket.h"

#include "platform/tcp/NetSimLink.h"
#include "platform/tcp/TcpNetworkThread.h"

#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace sw {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A length field above this is not one of our frames: the rest of the stream passes through
// uncut (still delayed), so the transport above sees the bad length and closes.
constexpr std::uint32_t MaxCutBody = 1u << 16;
constexpr std::size_t LengthSize = 4;
// Incoming bytes held beyond this stop the reads from the real socket until half have gone, as
// a full receive window would: the peer's writes then back up instead of this process's memory.
constexpr std::size_t MaxHeldInBytes = std::size_t{1} << 20;

class NetSimTcpSocket final : public TcpSocket {
public:
    explicit NetSimTcpSocket(std::shared_ptr<NetSimMonitor> monitor)
        : thread(TcpNetworkThread::ForNewSocket()),
          inner(CreateTcpSocketOn(thread)),
          core(std::make_shared<Core>(thread->io, std::move(monitor), *inner)) {}

    ~NetSimTcpSocket() override {
        Close();
        if (used) {
            // On the network thread the core lets go of the socket beneath before it goes.
            if (thread->OnWorker()) {
                core->Shutdown();
            } else {
                std::promise<void> done;
                auto finished = done.get_future();
                asio::post(thread->io, [c = core, &done] {
                    c->Shutdown();
                    done.set_value();
                });
                finished.wait();
            }
        }
        inner.reset();
        std::lock_guard lock(core->callMutex);  // waits for a completion that is running
        core->ownerGone = true;
    }

    void Connect(const std::string& host, std::uint16_t port, Completion done) override {
        Use();
        asio::post(thread->io, [c = core, host, port, done = std::move(done)]() mutable {
            if (c->shut) return;
            c->inner->Connect(host, port, [c, done = std::move(done)](const TcpResult& result) mutable {
                c->OnInnerConnect(result, std::move(done));
            });
        });
    }

    void ReadSome(std::span<std::uint8_t> into, Completion done) override {
        Use();
        asio::post(thread->io, [c = core, into, done = std::move(done)]() mutable {
            if (c->closedByOwner) {
                c->Deliver(done, {ETcpStatus::Aborted, 0, "closed"});
                return;
            }
            c->read = PendingRead{into, std::move(done)};
            c->Pump();
        });
    }

    void Write(std::vector<std::uint8_t> frame, Completion failed) override {
        Use();
        asio::post(thread->io, [c = core, frame = std::move(frame), failed = std::move(failed)]() mutable {
            if (c->closedByOwner) {
                c->Deliver(failed, {ETcpStatus::Aborted, 0, "closed"});
                return;
            }
            c->Send(std::move(frame), std::move(failed));
        });
    }

    void Close() override {
        core->closedByOwner = true;
        core->connected = false;
        if (!used) {
            inner->Close();
            return;
        }
        asio::post(thread->io, [c = core] { c->CloseNow(); });
    }

    bool IsConnected() const override { return core->connected; }
    std::string RemoteEndpoint() const override { return inner->RemoteEndpoint(); }

private:
    struct PendingRead {
        std::span<std::uint8_t> Into;
        Completion Done;
    };
    struct HeldFrame {
        double At = 0;
        std::vector<std::uint8_t> Bytes;
        Completion Failed;  // outgoing only
        bool Counted = true;  // a frame of the monitor's (uncut bytes after a bad length are not)
    };
    struct Outcome {
        double At = 0;
        TcpResult Result;
        Completion Done;
    };

    struct Core : std::enable_shared_from_this<Core> {
        Core(asio::io_context& io, std::shared_ptr<NetSimMonitor> watched, TcpSocket& beneath)
            : timer(io),
              monitor(std::move(watched)),
              out(monitor->Settings, NetSimSettings::StreamSeed(monitor->Settings.Seed, 1)),
              in(monitor->Settings, NetSimSettings::StreamSeed(monitor->Settings.Seed, 2)),
              inner(&beneath) {}

        double Now() const { return std::chrono::duration<double>(SteadyClock::now() - epoch).count(); }

        void Deliver(const Completion& done, const TcpResult& result) {
            std::lock_guard lock(callMutex);
            if (!ownerGone && done) done(result);
        }

        void OnInnerConnect(const TcpResult& result, Completion done) {
            if (shut) return;
            if (result.Status == ETcpStatus::Aborted || closedByOwner) {
                Deliver(done, result);
                return;
            }
            // The handshake is a round trip: one delay there and one back.
            connect = Outcome{Now() + 2.0 * monitor->Settings.DelayMs / 1000.0, result, std::move(done)};
            if (result.Status == ETcpStatus::Ok) ReadInner();
            Pump();
        }

        void Send(std::vector<std::uint8_t> frame, Completion failed) {
            const NetSimLink::Passage passage = out.Admit(Now(), frame.size());
            ++monitor->FramesOut;
            if (passage.Stalled) ++monitor->StallsOut;
            ++monitor->HeldOut;
            outgoing.push_back({passage.At, std::move(frame), std::move(failed)});
            Pump();
        }

        void ReadInner() {
            if (shut || innerEnded || closedByOwner) return;
            if (heldInBytes >= MaxHeldInBytes) {
                innerPaused = true;
                return;
            }
            inner->ReadSome(buffer, [c = shared_from_this()](const TcpResult& result) { c->OnInnerRead(result); });
        }

        void OnInnerRead(const TcpResult& result) {
            if (shut || closedByOwner || result.Status == ETcpStatus::Aborted) return;
            if (result.Status != ETcpStatus::Ok) {
                innerEnded = true;
                end = Outcome{in.Follow(Now()), result, {}};
                Pump();
                return;
            }
            Cut(std::span(buffer.data(), result.Bytes));
            ReadInner();
            Pump();
        }

        // Whole frames of what came in go into the simulator one by one; a part stays for later.
        void Cut(std::span<const std::uint8_t> bytes) {
            const double now = Now();
            if (uncut) {
                Hold({in.Follow(now), {bytes.begin(), bytes.end()}, {}, false});
                return;
            }
            partial.insert(partial.end(), bytes.begin(), bytes.end());
            std::size_t at = 0;
            while (partial.size() - at >= LengthSize) {
                std::uint32_t body = 0;
                for (std::size_t i = 0; i < LengthSize; ++i) body |= std::uint32_t{partial[at + i]} << (8 * i);
                if (body > MaxCutBody) {
                    uncut = true;
                    Hold({in.Follow(now), {partial.begin() + static_cast<std::ptrdiff_t>(at), partial.end()}, {}, false});
                    partial.clear();
                    return;
                }
                const std::size_t size = LengthSize + body;
                if (partial.size() - at < size) break;
                const NetSimLink::Passage passage = in.Admit(now, size);
                ++monitor->FramesIn;
                if (passage.Stalled) ++monitor->StallsIn;
                const auto first = partial.begin() + static_cast<std::ptrdiff_t>(at);
                Hold({passage.At, {first, first + static_cast<std::ptrdiff_t>(size)}, {}, true});
                at += size;
            }
            partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(at));
        }

        void Hold(HeldFrame frame) {
            heldInBytes += frame.Bytes.size();
            if (frame.Counted) ++monitor->HeldIn;
            incoming.push_back(std::move(frame));
        }

        void Pump() {
            if (shut || closedByOwner) return;
            const double now = Now();
            if (connect && connect->At <= now) {
                Outcome outcome = std::move(*connect);
                connect.reset();
                if (outcome.Result.Status == ETcpStatus::Ok) connected = true;
                Deliver(outcome.Done, outcome.Result);
                if (shut || closedByOwner) return;
            }
            while (!outgoing.empty() && outgoing.front().At <= now) {
                HeldFrame frame = std::move(outgoing.front());
                outgoing.pop_front();
                --monitor->HeldOut;
                inner->Write(std::move(frame.Bytes), [c = shared_from_this(), failed = std::move(frame.Failed)](
                                                         const TcpResult& result) { c->Deliver(failed, result); });
            }
            while (read && !incoming.empty() && incoming.front().At <= now) {
                HeldFrame& front = incoming.front();
                const std::size_t count = std::min(read->Into.size(), front.Bytes.size() - frontRead);
                std::memcpy(read->Into.data(), front.Bytes.data() + frontRead, count);
                frontRead += count;
                if (frontRead == front.Bytes.size()) {
                    heldInBytes -= front.Bytes.size();
                    if (front.Counted) --monitor->HeldIn;
                    incoming.pop_front();
                    frontRead = 0;
                }
                PendingRead done = std::move(*read);
                read.reset();
                Deliver(done.Done, {ETcpStatus::Ok, count, {}});  // the next read is posted
                if (shut || closedByOwner) return;
            }
            if (read && incoming.empty() && end && end->At <= now) {
                connected = false;
                PendingRead done = std::move(*read);
                read.reset();
                Deliver(done.Done, end->Result);
                if (shut || closedByOwner) return;
            }
            if (innerPaused && heldInBytes < MaxHeldInBytes / 2) {
                innerPaused = false;
                ReadInner();
            }
            Arm();
        }

        // The timer waits for the earliest thing due; nothing due, no wait.
        void Arm() {
            std::optional<double> next;
            const auto consider = [&next](double at) { next = next ? std::min(*next, at) : at; };
            if (connect) consider(connect->At);
            if (!outgoing.empty()) consider(outgoing.front().At);
            if (read && !incoming.empty()) consider(incoming.front().At);
            if (read && incoming.empty() && end) consider(end->At);
            if (!next || (armed && armedAt == *next)) {
                if (!next && armed) {
                    armed = false;
                    ++armings;
                    CancelTimer();
                }
                return;
            }
            armed = true;
            armedAt = *next;
            const std::uint64_t generation = ++armings;
            timer.expires_at(epoch + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(*next)));
            timer.async_wait([c = shared_from_this(), generation](const asio::error_code& ec) {
                if (ec || c->armings != generation) return;
                c->armed = false;
                c->Pump();
            });
        }

        // Cancelling only spares a wake-up: the wait's generation is stale already, so a wake-up
        // that comes anyway does nothing.
        void CancelTimer() noexcept {
            try {
                timer.cancel();
            } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): see above
            }
        }

        // The owner closed: everything held is cut off, and what was pending ends as Aborted.
        void CloseNow() {
            if (shut) return;
            inner->Close();
            ++armings;
            CancelTimer();
            armed = false;
            const TcpResult aborted{ETcpStatus::Aborted, 0, "closed"};
            std::deque<HeldFrame> cutOff;
            cutOff.swap(outgoing);
            monitor->HeldOut = 0;
            monitor->HeldIn = 0;
            incoming.clear();
            heldInBytes = 0;
            std::optional<Outcome> connecting = std::move(connect);
            connect.reset();
            std::optional<PendingRead> reading = std::move(read);
            read.reset();
            for (const HeldFrame& frame : cutOff) Deliver(frame.Failed, aborted);
            if (connecting) Deliver(connecting->Done, aborted);
            if (reading) Deliver(reading->Done, aborted);
        }

        // The owner is going: nothing touches the socket beneath any more, and nothing more is
        // told to the owner (what its Close cut off was told on the way, unless the owner goes
        // from a completion, where the rest is dropped).
        void Shutdown() {
            shut = true;
            inner->Close();
            ++armings;
            CancelTimer();
            outgoing.clear();
            incoming.clear();
            connect.reset();
            end.reset();
            read.reset();
            heldInBytes = 0;
            monitor->HeldOut = 0;
            monitor->HeldIn = 0;
        }

        const SteadyClock::time_point epoch = SteadyClock::now();
        asio::steady_timer timer;
        std::shared_ptr<NetSimMonitor> monitor;
        NetSimLink out, in;
        TcpSocket* inner;  // the owner's; not touched once shut
        std::array<std::uint8_t, 8192> buffer{};  // the reads from the socket beneath
        std::vector<std::uint8_t> partial;         // the start of a frame not all in yet
        std::deque<HeldFrame> outgoing, incoming;
        std::size_t frontRead = 0;  // bytes of incoming.front() handed to the owner already
        std::size_t heldInBytes = 0;
        std::optional<Outcome> connect, end;
        std::optional<PendingRead> read;
        bool uncut = false, innerEnded = false, innerPaused = false, shut = false, armed = false;
        double armedAt = 0;
        std::uint64_t armings = 0;
        std::atomic<bool> connected{false}, closedByOwner{false};
        std::recursive_mutex callMutex;  // held while a completion runs; it may destroy its socket
        bool ownerGone = false;          // guarded by callMutex
    };

    void Use() {
        used = true;
        thread->Start();
    }

    std::shared_ptr<TcpNetworkThread> thread;
    std::unique_ptr<TcpSocket> inner;
    std::shared_ptr<Core> core;
    std::atomic<bool> used{false};
};

}  // namespace

std::unique_ptr<TcpSocket> CreateNetSimTcpSocket(std::shared_ptr<NetSimMonitor> monitor) {
    return std::make_unique<NetSimTcpSocket>(std::move(monitor));
}

}  // namespace sw
