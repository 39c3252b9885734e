// Clip decoding through libsndfile's virtual I/O over a byte buffer.
#include "platform/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sw {
namespace {

// A borrowed view of the encoded bytes and a read position. VioSeek and VioRead keep pos within
// 0..size, so the remaining length is never negative.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t VioLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? f->pos
                                           : static_cast<sf_count_t>(f->bytes.size());
    // In a 100-byte file, offset -4 from the end gives 96. A target outside 0..size returns -1 and
    // leaves the position as it was; the exact end is allowed.
    sf_count_t next = base + offset;
    if (next < 0 || next > static_cast<sf_count_t>(f->bytes.size())) return -1;
    f->pos = next;
    return f->pos;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(f->bytes.size()) - f->pos;
    // With 4 bytes left, a request for 10 returns 4, and the next one returns 0 as end of file.
    sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    if (n > 0) std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}

// Decode opens the file with SFM_READ, so this entry just reports that nothing was written.
sf_count_t VioWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t VioTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

}  // namespace

AudioClip::AudioClip(std::string clipName, int rate, int channelCount, std::vector<std::int16_t> clipSamples)
    : name(std::move(clipName)),
      sampleRate(rate > 0 ? rate : 1),
      channels(channelCount > 0 ? channelCount : 1),
      samples(std::move(clipSamples)) {}

std::optional<AudioClip> AudioClip::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) return std::nullopt;
    // Bound the buffer by what the bytes can hold: a forged header must not make us allocate more.
    constexpr sf_count_t kMaxFrames = sf_count_t{48000} * 60 * 10;
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.frames < 0 ||
        info.frames > kMaxFrames) {
        sf_close(sf);
        return std::nullopt;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t got = sf_readf_short(sf, samples.data(), info.frames);
    sf_close(sf);
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels));
    return AudioClip(std::move(name), info.samplerate, info.channels, std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, double seconds, int sampleRate) {
    auto frames = static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * sampleRate));
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, 1,
                                             std::vector<std::int16_t>(frames, 0));
}

}  // namespace sw
