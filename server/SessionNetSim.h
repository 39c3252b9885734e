// What the network simulator holds of one connection on the server (ServerSettings::NetSim):
// the frames each way with the time each comes out of its link, the end of the client's stream
// (its close or a read error) behind them, and the one timer that wakes the connection when
// the next of them is due. The connection does the sending and handing on; this only holds.
#pragma once

#include "platform/tcp/NetSimLink.h"
#include "platform/tcp/NetSimSettings.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw {

class SessionNetSim {
public:
    // Incoming bytes held beyond this stop the connection's reads until half have gone, as a
    // full receive window would.
    static constexpr std::size_t MaxHeldInBytes = std::size_t{1} << 20;

    SessionNetSim(const asio::any_io_executor& executor, const NetSimSettings& settings);

    // A whole frame to the client (header included), sent now.
    void HoldOut(std::span<const std::uint8_t> frame);
    // Appends the outgoing frames due now to `into`; how many.
    std::size_t TakeOut(std::vector<std::uint8_t>& into);
    std::size_t HeldOutFrames() const { return outgoing.size(); }

    // A frame from the client (its body: command and payload; `frameSize` with its header),
    // received now.
    void HoldIn(std::span<const std::uint8_t> body, std::size_t frameSize);
    // The next incoming body if it is due now, taken out.
    std::optional<std::vector<std::uint8_t>> TakeIn();
    std::size_t HeldInBytes() const { return heldInBytes; }
    // The client's stream ended (`reason` is what the connection closes with); it comes out
    // after the frames ahead of it. Only the first end counts.
    void EndIn(std::string reason);
    // The end of the stream, once every frame ahead of it is taken and its time has come.
    std::optional<std::string> DueEnd() const;

    // Wakes `wake` on the connection's executor at the next time something is due: an outgoing
    // frame, or (unless input is held) an incoming one or the end. Replaces an earlier wait.
    void Arm(bool inputHeld, std::function<void()> wake);
    void Cancel();

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        double At = 0;
        std::vector<std::uint8_t> Bytes;
    };
    double Now() const { return std::chrono::duration<double>(Clock::now() - epoch).count(); }
    void CancelTimer() noexcept;

    const Clock::time_point epoch = Clock::now();
    asio::steady_timer timer;
    NetSimLink out, in;
    std::deque<Held> outgoing, incoming;
    std::size_t heldInBytes = 0;
    std::optional<Held> end;  // its bytes: the reason
    std::optional<double> armedAt;
    std::uint64_t armings = 0;
};

}  // namespace sw
