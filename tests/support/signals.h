// Test signals. All are deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qel::test {

using Signal = std::vector<float>;
using Audio = std::vector<Signal>;  // One signal per channel, all of one length.

inline constexpr uint32_t kAllRates[] = {32000, 44100, 48000, 96000, 192000};

Signal sine(size_t length, double hz, double rate, double amplitude);
// Silence after the first sample.
Signal impulse(size_t length, float amplitude);
// Uniform within +-peak.
Signal white_noise(size_t length, float peak, uint32_t seed = 1);
// Falls by 3 dB per octave; `level_db` is its RMS level.
Signal pink_noise(size_t length, double level_db, uint32_t seed = 1);
// Voiced syllables with a moving pitch, formants and pauses; `level_db` is its RMS level.
Signal babble(size_t length, double rate, double level_db, uint32_t seed = 1);

Signal scaled(Signal signal, double gain);
Signal mixed(Signal a, const Signal& b);

Audio silence(size_t channels, size_t length);
// `signal` in one channel and silence in the others.
Audio solo(size_t channels, size_t channel, const Signal& signal);
// Independent pink noise in every channel.
Audio diffuse_noise(size_t channels, size_t length, double level_db, uint32_t seed = 1);

std::vector<float> interleave(const Audio& audio);
Audio deinterleave(std::span<const float> samples, size_t channels);

}  // namespace qel::test
