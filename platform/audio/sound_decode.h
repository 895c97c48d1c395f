#pragma once
// Decoding of whole sound files into the mixer's 16-bit samples: RIFF WAV
// (8, 16, 24 or 32-bit PCM and 32-bit float) and Ogg Vorbis, mono or
// stereo, kept at their own rate up to the mixer's and resampled linearly
// down to it above.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace engine::audio {

struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws DecodeError for a file it cannot read.
SoundData decodeSound(std::span<const uint8_t> bytes, int targetRate);
SoundData decodeWav(std::span<const uint8_t> bytes, int targetRate);
SoundData decodeOgg(std::span<const uint8_t> bytes, int targetRate);
// A sound that plays from a stream where it can (Ogg Vorbis at or under the
// mixer's rate, see SoundStream); anything else is decoded whole.
SoundData decodeStreamed(std::vector<uint8_t> bytes, int targetRate);

// Writes 16-bit PCM WAV bytes of interleaved float samples (clamped).
std::vector<uint8_t> encodeWav16(std::span<const float> samples, int channels, int rate);
// Encodes Ogg Vorbis at the given quality (-0.1..1).
std::vector<uint8_t> encodeOgg(std::span<const float> samples, int channels, int rate, float quality);

}  // namespace engine::audio
