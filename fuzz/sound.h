// Endless sound from a few decisions, so that a short input can play for seconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "fuzz/choices.h"

namespace qel::fuzz {

class Sound {
 public:
  // Noise at an ordinary level, in all channels.
  Sound() = default;
  // Anything from the denormal numbers to the largest, and beyond: infinities and NaN.
  static Sound draw(Choices& choices);

  // Goes on where the last call ended.
  void fill(std::span<float> interleaved, uint32_t channels);

 private:
  enum class Wave {
    kDiffuse,  // Other noise in each channel.
    kNoise,
    kSine,
    kSawtooth,
    kSquare,
    kClicks,
    kConstant,
    kNyquist,
    kSilence,
    kAnyBits,
    kCount,
  };
  enum class Envelope { kSteady, kNotes, kGated, kDying, kCount };

  uint32_t next_bits();
  float next_noise();
  float next_wave();
  float next_envelope();
  float sample_for(uint32_t channel, float wave, float level);

  Wave wave_ = Wave::kDiffuse;
  Envelope envelope_ = Envelope::kSteady;
  float amplitude_ = 0.1f;
  float cycles_per_frame_ = 0.01f;
  uint32_t note_frames_ = 4096;
  // Bit c stands for the channels c, c + 16 and so on.
  uint32_t muted_ = 0;
  uint32_t inverted_ = 0;
  uint32_t quieter_ = 0;
  uint32_t spike_odds_ = 0;  // One sample in so many is `spike_`; 0 for none.
  float spike_ = 0;

  uint32_t random_ = 1;
  uint32_t frame_ = 0;
  float phase_ = 0;
  float decay_ = 1;
};

// How much sound one input may play, in blocks. Most inputs are short, to try many of them; a few
// outlast the classifier's first decisions and the slow followers.
class Playtime {
 public:
  explicit Playtime(Choices& choices) : scale_(choices.one_in(64) ? 32 : 1), left_(64 * scale_) {}

  bool is_over() const { return left_ == 0; }
  // The length of the next passage.
  uint32_t draw(Choices& choices) {
    const uint32_t blocks = std::min(scale_ * choices.one_of({1u, 1u, 2u, 4u, 8u, 24u}), left_);
    left_ -= blocks;
    return blocks;
  }
  uint32_t draw_frames(Choices& choices) { return 256 * draw(choices); }

 private:
  uint32_t scale_;
  uint32_t left_;
};

}  // namespace qel::fuzz
