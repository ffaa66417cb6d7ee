/*
 * Makes endless interleaved sound from a few choices. draw() settles the wave, envelope, level and
 * channel masks once. fill() then advances one wave and one envelope for each frame, and
 * sample_for() adapts them to each channel. The position lives in the phase, decay, frame count
 * and random state, so consecutive blocks join without a seam and the same choices give the same
 * samples.
 */
#include "fuzz/sound.h"

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace qel::fuzz {
namespace {

using Limits = std::numeric_limits<float>;

float draw_amplitude(Choices& choices) {
  // Steps of about 1.5 dB, from full scale down to about -71 dB.
  if (!choices.one_in(3)) return std::exp2(-static_cast<float>(choices.below(48)) / 4);
  if (choices.one_in(2)) return choices.one_of({1.0f, 4.0f, 1024.0f, 1e38f});
  // The lowest exponents give denormal numbers, as the smallest normal float is 2^-126.
  return std::exp2(static_cast<float>(choices.between(-140, 20)));
}

uint32_t draw_channels(Choices& choices) { return choices.one_in(2) ? choices.below(0x10000) : 0; }

}  // namespace

Sound Sound::draw(Choices& choices) {
  Sound sound;
  sound.wave_ = static_cast<Wave>(choices.below(static_cast<uint32_t>(Wave::kCount)));
  sound.envelope_ = static_cast<Envelope>(choices.below(static_cast<uint32_t>(Envelope::kCount)));
  sound.amplitude_ = draw_amplitude(choices);
  // From half a cycle per frame down to about 0.00016; at 48 kHz that is 24 kHz down to about 8
  // Hz.
  sound.cycles_per_frame_ = std::exp2(-1 - static_cast<float>(choices.below(256)) / 22);
  sound.note_frames_ = 64u << choices.below(10);
  sound.muted_ = draw_channels(choices);
  sound.inverted_ = draw_channels(choices);
  sound.quieter_ = draw_channels(choices);
  sound.spike_odds_ = choices.one_of({0u, 0u, 0u, 0u, 0u, 1u, 7u, 3001u});
  sound.spike_ = choices.one_of({Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity(),
                                 Limits::max(), -1e38f, Limits::denorm_min(), -0.0f, 1.0f});
  return sound;
}

void Sound::fill(std::span<float> interleaved, uint32_t channels) {
  // The span must hold whole frames and `channels` must not be 0, or the loop would write past the
  // end or stand still.
  for (size_t first = 0; first < interleaved.size(); first += channels, ++frame_) {
    const float wave = next_wave();
    const float level = amplitude_ * next_envelope();
    for (uint32_t c = 0; c < channels; ++c) interleaved[first + c] = sample_for(c, wave, level);
  }
}

uint32_t Sound::next_bits() {
  // The state must not be 0, which would yield zeros for ever. From 1 these shifts cannot reach
  // it.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  return random_ ^= random_ << 5;
}

float Sound::next_noise() { return static_cast<float>(next_bits()) * 0x1p-31f - 1; }

float Sound::next_wave() {
  phase_ += cycles_per_frame_;
  const bool new_cycle = phase_ >= 1;
  // One subtraction is enough, because a step is at most half a cycle.
  if (new_cycle) phase_ -= 1;
  switch (wave_) {
    case Wave::kNoise:
      return next_noise();
    case Wave::kSine:
      return std::sin(2 * std::numbers::pi_v<float> * phase_);
    case Wave::kSawtooth:
      return 1 - 2 * phase_;
    case Wave::kSquare:
      return phase_ < 0.5f ? 1 : -1;
    case Wave::kClicks:
      return new_cycle ? 1 : 0;
    case Wave::kConstant:
      return 1;
    case Wave::kNyquist:
      return frame_ % 2 == 0 ? 1 : -1;
    // Also reached by kDiffuse and kAnyBits, whose samples sample_for() makes itself.
    default:
      return 0;
  }
}

float Sound::next_envelope() {
  if (envelope_ == Envelope::kSteady) return 1;
  if (envelope_ == Envelope::kGated) return frame_ / note_frames_ % 2 == 0 ? 1 : 0;
  if (envelope_ == Envelope::kNotes && frame_ % note_frames_ == 0) decay_ = 1;
  // A note fades to about e^-4, or -35 dB, over its length. kNotes then starts again from 1, while
  // kDying goes on fading.
  return decay_ *= 1 - 4 / static_cast<float>(note_frames_);
}

float Sound::sample_for(uint32_t channel, float wave, float level) {
  const uint32_t bit = 1u << channel % 16;
  if (muted_ & bit) return 0;
  // The test for 0 guards the modulo. Muted channels have already returned, so they get no spikes.
  if (spike_odds_ != 0 && next_bits() % spike_odds_ == 0) return spike_;
  if (wave_ == Wave::kAnyBits) return std::bit_cast<float>(next_bits());
  const float sample = level * (wave_ == Wave::kDiffuse ? next_noise() : wave);
  return sample * (inverted_ & bit ? -1.0f : 1.0f) * (quieter_ & bit ? 0.3f : 1.0f);
}

}  // namespace qel::fuzz
