#include "server/SessionNetSim.h"

#include <algorithm>
#include <system_error>

namespace sw {

SessionNetSim::SessionNetSim(const asio::any_io_executor& executor, const NetSimSettings& settings)
    : timer(executor),
      out(settings, NetSimSettings::StreamSeed(settings.Seed, 1)),
      in(settings, NetSimSettings::StreamSeed(settings.Seed, 2)) {}

void SessionNetSim::HoldOut(std::span<const std::uint8_t> frame) {
    outgoing.push_back({out.Admit(Now(), frame.size()).At, {frame.begin(), frame.end()}});
}

std::size_t SessionNetSim::TakeOut(std::vector<std::uint8_t>& into) {
    const double now = Now();
    std::size_t taken = 0;
    while (!outgoing.empty() && outgoing.front().At <= now) {
        into.insert(into.end(), outgoing.front().Bytes.begin(), outgoing.front().Bytes.end());
        outgoing.pop_front();
        ++taken;
    }
    return taken;
}

void SessionNetSim::HoldIn(std::span<const std::uint8_t> body, std::size_t frameSize) {
    heldInBytes += body.size();
    incoming.push_back({in.Admit(Now(), frameSize).At, {body.begin(), body.end()}});
}

std::optional<std::vector<std::uint8_t>> SessionNetSim::TakeIn() {
    if (incoming.empty() || incoming.front().At > Now()) return std::nullopt;
    std::vector<std::uint8_t> body = std::move(incoming.front().Bytes);
    incoming.pop_front();
    heldInBytes -= body.size();
    return body;
}

void SessionNetSim::EndIn(std::string reason) {
    if (end) return;
    end = Held{in.Follow(Now()), {reason.begin(), reason.end()}};
}

std::optional<std::string> SessionNetSim::DueEnd() const {
    if (!end || !incoming.empty() || end->At > Now()) return std::nullopt;
    return std::string(end->Bytes.begin(), end->Bytes.end());
}

void SessionNetSim::Arm(bool inputHeld, std::function<void()> wake) {
    std::optional<double> next;
    const auto consider = [&next](double at) { next = next ? std::min(*next, at) : at; };
    if (!outgoing.empty()) consider(outgoing.front().At);
    if (!inputHeld && !incoming.empty()) consider(incoming.front().At);
    if (!inputHeld && incoming.empty() && end) consider(end->At);
    if (next == armedAt) return;
    armedAt = next;
    const std::uint64_t generation = ++armings;
    if (!next) {
        CancelTimer();
        return;
    }
    timer.expires_at(epoch + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*next)));
    timer.async_wait([this, generation, wake = std::move(wake)](const asio::error_code& error) {
        if (error || generation != armings) return;
        armedAt.reset();
        wake();
    });
}

void SessionNetSim::Cancel() {
    ++armings;
    armedAt.reset();
    CancelTimer();
}

void SessionNetSim::CancelTimer() noexcept {
    // Only spares a wake-up: the wait's generation is stale already, so one that comes anyway
    // does nothing.
    try {
        timer.cancel();
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): see above
    }
}

}  // namespace sw
