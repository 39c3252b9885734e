// A bad network on purpose: a TcpSocket over a real one that holds every frame on its way, in
// both directions, as NetSimLink says (delay, jitter, retransmission stalls, bandwidth), and
// keeps the order TCP keeps. Outgoing frames are the ones Write is given; incoming bytes are cut
// into frames by their 4-byte little-endian length, which counts the bytes after it (what a
// client receives). Everything runs on the real socket's network thread, so completions keep
// the TcpSocket contract.
#pragma once

#include "platform/tcp/NetSimSettings.h"
#include "platform/tcp/TcpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace sw {

// What a simulated connection is doing now; written on its network thread, read from any.
// "Out" is what the owner writes, "In" what it receives.
struct NetSimMonitor {
    explicit NetSimMonitor(const NetSimSettings& settings) : Settings(settings) {}

    const NetSimSettings Settings;
    std::atomic<std::uint64_t> FramesOut{0}, FramesIn{0};  // frames that entered the simulator
    std::atomic<std::uint64_t> StallsOut{0}, StallsIn{0};  // of them, frames that met a stall
    std::atomic<std::uint64_t> HeldOut{0}, HeldIn{0};      // frames on their way now
};

// `monitor` holds the settings (its seed included) and is kept up to date while the socket lives.
std::unique_ptr<TcpSocket> CreateNetSimTcpSocket(std::shared_ptr<NetSimMonitor> monitor);

}  // namespace sw
