// A decoded sound clip: 16-bit PCM samples, interleaved, with its rate and length.
// Clips are shared read-only between sources (std::shared_ptr<const AudioClip>).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw {

class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    // Decodes a WAV (or any format libsndfile reads) held in memory; none if it does not decode.
    static std::optional<AudioClip> Decode(std::string name, std::span<const std::uint8_t> bytes);

    // A silent clip of a given length, for tests that need a clip of exact length.
    static std::shared_ptr<const AudioClip> Silent(std::string name, double seconds, int sampleRate = 22050);

    const std::string& Name() const { return name; }  // the file name without folder or extension
    int SampleRate() const { return sampleRate; }
    int Channels() const { return channels; }
    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    double Length() const { return static_cast<double>(Frames()) / sampleRate; }  // seconds
    const std::vector<std::int16_t>& Samples() const { return samples; }

private:
    std::string name;
    int sampleRate;
    int channels;
    std::vector<std::int16_t> samples;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace sw
