// The frame cutter under arbitrary bytes in arbitrary read sizes. The first input byte seeds
// the read sizes; the rest is the stream. Whatever the split, the packages must equal those of
// cutting the whole stream at once, and none may carry more than 2046 payload bytes.
#include "net/PackageQueue.h"
#include "net/StateObject.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

struct Cut {
    std::vector<sw::Package> Packages;
    sw::EFrameStep End = sw::EFrameStep::NeedMore;
};

Cut CutWhole(std::span<const std::uint8_t> stream) {
    Cut out;
    sw::StateObject state;
    out.End = state.Feed(stream, [&](std::span<const std::uint8_t> body) {
        out.Packages.push_back(sw::Package::FromBody(body));
    });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint32_t seed = data[0];
    std::span<const std::uint8_t> stream(data + 1, size - 1);

    sw::StateObject state;
    sw::PackageQueue queue;
    sw::EFrameStep end = sw::EFrameStep::NeedMore;
    std::size_t at = 0;
    while (at < stream.size() && end != sw::EFrameStep::BadLength) {
        seed = seed * 1103515245u + 12345u;
        std::size_t take = 1 + (seed >> 16) % 97;
        if (take > stream.size() - at) take = stream.size() - at;
        // As the socket does: a read never asks for more than the field in progress lacks.
        auto into = state.NextRead();
        if (into.empty()) break;
        if (take > into.size()) take = into.size();
        for (std::size_t i = 0; i < take; ++i) into[i] = stream[at + i];
        at += take;
        end = state.Complete(take);
        if (end == sw::EFrameStep::Frame) queue.Push(sw::Package::FromBody(state.Body()));
    }

    Cut whole = CutWhole(stream);
    std::size_t index = 0;
    while (auto pkg = queue.TryPop()) {
        if (pkg->GetData().size() > sw::StateObject::RecvMaxBufSize - 2) __builtin_trap();
        if (index >= whole.Packages.size()) __builtin_trap();
        const auto& expected = whole.Packages[index++];
        if (pkg->GetCmd() != expected.GetCmd() || pkg->GetData() != expected.GetData()) __builtin_trap();
    }
    if (index != whole.Packages.size()) __builtin_trap();
    if ((end == sw::EFrameStep::BadLength) != (whole.End == sw::EFrameStep::BadLength)) __builtin_trap();
    return 0;
}
