/*
 * Generates repeatable test signals and arranges them as planar or interleaved audio. Noise and
 * babble draw from a seeded generator, are shaped by simple recursive filters, and are then
 * brought to the wanted RMS level as a last step. The multichannel helpers build on these single
 * signals. Because the draws come in a fixed sequence, adding or reordering one changes all that
 * follows for the same seed.
 */
#include "tests/support/signals.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "tests/support/measures.h"

namespace qel::test {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The standard's distributions differ between libraries; its generators do not.
class Random {
 public:
  explicit Random(uint32_t seed) : generator_(seed) {}
  // The generator yields 32 bits, so the quotient lies from 0 to just below 1: a draw of 2^31
  // between 100 and 170 gives 135.
  double between(double low, double high) { return low + (high - low) * generator_() / 0x1p32; }

 private:
  std::mt19937 generator_;
};

class Resonator {
 public:
  // Places a pole pair at the given frequency. A narrower bandwidth moves it closer to the unit
  // circle, but any positive one keeps the radius below 1 and the filter stable: 90 Hz at 48000 Hz
  // gives about 0.994.
  void tune(double hz, double bandwidth_hz, double rate) {
    const double radius = std::exp(-std::numbers::pi * bandwidth_hz / rate);
    a1_ = 2 * radius * std::cos(kTwoPi * hz / rate);
    a2_ = -radius * radius;
  }
  double process(double x) {
    // The factor on x makes the gain 1 at 0 Hz, so a constant input settles at its own value.
    const double y = (1 - a1_ - a2_) * x + a1_ * y1_ + a2_ * y2_;
    // The older output has to move on before y1_ is overwritten.
    y2_ = y1_;
    return y1_ = y;
  }

 private:
  double a1_ = 0, a2_ = 0, y1_ = 0, y2_ = 0;
};

Signal at_level(const Signal& signal, double level_db) {
  // A signal at -20 dB that should be at -26 dB is scaled by -6 dB, about 0.5.
  return scaled(signal, from_db(level_db - rms_db(signal)));
}

// A glottal pulse train with a gliding pitch, through three formants and under a smooth envelope.
void add_syllable(Signal& signal, double rate, Random& random) {
  std::array<Resonator, 3> formants;
  formants[0].tune(random.between(300, 800), 90, rate);
  formants[1].tune(random.between(900, 2200), 110, rate);
  formants[2].tune(random.between(2400, 3000), 170, rate);
  const auto length = static_cast<size_t>(random.between(0.12, 0.28) * rate);
  const double pitch_hz = random.between(100, 170);
  const double glide = random.between(-0.25, 0.15);
  double phase = 0;
  for (size_t i = 0; i < length; ++i) {
    const double progress = static_cast<double>(i) / static_cast<double>(length);
    // The phase is accumulated, so the gliding pitch bends the wave without jumps; fmod keeps it
    // below 1.
    phase = std::fmod(phase + pitch_hz * (1 + glide * progress) / rate, 1.0);
    // A sawtooth that falls from 1 to -1 in each period, with a little noise on top.
    double sample = 1 - 2 * phase + random.between(-0.03, 0.03);
    // The formants are in series, each filtering the output of the one before.
    for (Resonator& formant : formants) sample = formant.process(sample);
    // The half-sine envelope begins at zero and ends close to it, so syllables join the pauses
    // without clicks.
    signal.push_back(static_cast<float>(sample * std::sin(std::numbers::pi * progress)));
  }
}

}  // namespace

Signal sine(size_t length, double hz, double rate, double amplitude) {
  Signal signal(length);
  for (size_t i = 0; i < length; ++i)
    signal[i] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * i / rate));
  return signal;
}

Signal white_noise(size_t length, float peak, uint32_t seed) {
  Random random(seed);
  Signal signal(length);
  for (float& sample : signal) sample = static_cast<float>(random.between(-peak, peak));
  return signal;
}

Signal pink_noise(size_t length, double level_db, uint32_t seed) {
  // Low-passes two octaves apart, each half as strong as the one below.
  std::array<double, 6> states{};
  // The peak is arbitrary, as the level is set at the end.
  Signal signal = white_noise(length, 1.0f, seed);
  for (float& sample : signal) {
    double sum = 0, coefficient = 1.0, gain = 1.0;
    // Coefficients run from 1 down to 1/1024 and gains from 1 up to 32. Twice the amplitude for a
    // quarter of the frequency makes a slope of about 3 dB per octave.
    for (double& state : states) {
      state += coefficient * (sample - state);
      sum += gain * state;
      coefficient /= 4;
      gain *= 2;
    }
    sample = static_cast<float>(sum);
  }
  return at_level(signal, level_db);
}

Signal babble(size_t length, double rate, double level_db, uint32_t seed) {
  Random random(seed);
  Signal signal;
  while (signal.size() < length) {
    add_syllable(signal, rate, random);
    // About one pause in four is long; the others last 30 ms.
    const double pause_seconds = random.between(0, 1) < 0.25 ? random.between(0.15, 0.35) : 0.03;
    signal.resize(signal.size() + static_cast<size_t>(pause_seconds * rate));
  }
  // The loop usually overshoots, so the last syllable or pause is cut. The level is measured after
  // that and includes the pauses.
  signal.resize(length);
  return at_level(signal, level_db);
}

Signal scaled(Signal signal, double gain) {
  for (float& sample : signal) sample = static_cast<float>(sample * gain);
  return signal;
}

Signal mixed(Signal a, const Signal& b) {
  // b must be at least as long as a; anything beyond that is ignored.
  for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
  return a;
}

Audio silence(size_t channels, size_t length) { return Audio(channels, Signal(length)); }

Audio solo(size_t channels, size_t channel, const Signal& signal) {
  Audio audio = silence(channels, signal.size());
  audio[channel] = signal;
  return audio;
}

Audio diffuse_noise(size_t channels, size_t length, double level_db, uint32_t seed) {
  Audio audio;
  // A seed per channel keeps the channels independent. Seed 2 uses 200, 201 and so on, so calls
  // with neighbouring seeds do not overlap up to 100 channels.
  for (uint32_t c = 0; c < channels; ++c)
    audio.push_back(pink_noise(length, level_db, 100 * seed + c));
  return audio;
}

std::vector<float> interleave(const Audio& audio) {
  // There must be at least one channel, and none may be longer than the first. With two channels,
  // sample 3 of channel 1 goes to index 3 * 2 + 1 = 7.
  std::vector<float> samples(audio.size() * audio[0].size());
  for (size_t c = 0; c < audio.size(); ++c) {
    for (size_t i = 0; i < audio[c].size(); ++i) samples[i * audio.size() + c] = audio[c][i];
  }
  return samples;
}

Audio deinterleave(std::span<const float> samples, size_t channels) {
  // Samples that do not fill a last frame are dropped: 7 samples in two channels give 3 each.
  Audio audio = silence(channels, samples.size() / channels);
  for (size_t c = 0; c < channels; ++c) {
    for (size_t i = 0; i < audio[c].size(); ++i) audio[c][i] = samples[i * channels + c];
  }
  return audio;
}

}  // namespace qel::test
