// A look-ahead peak limiter. It delays the sound by one sub-block, and over that sub-block fades to
// the gain that the next one needs, so no peak gets through and the gain never steps. A second,
// slow gain takes over lasting reduction, which keeps the fast one from pumping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

// Per sub-block, how much of its old value each smoother keeps.
struct LqlimCoefficients {
  float slow_fall;
  float slow_recovery;
  float release;
};

struct LqlimGains {
  float previous_peak = 0.0f;
  float slow = 1.0f;
  float target = 1.0f;   // Of the fast gain alone.
  float current = 1.0f;  // Both together.
  uint32_t held = 0;     // Sub-blocks since the last attack.
};

// The settings may be read directly; the initial values are the default configuration.
struct LqlimState {
  bool enabled = false;
  bool bypass = false;
  float threshold = 1.0f;
  // The output is multiplied by 256 times the level.
  float output_level = 1.0f / 256;
  float previous_output_level = 1.0f / 256;
  uint32_t channels = 0;
  uint32_t max_channels = 0;
  int32_t sample_rate = -1;
  uint32_t block_size = 0;
  uint32_t sub_block = 0;
  uint32_t hold_length = 0;  // In sub-blocks.

  LqlimCoefficients coefficients{};
  LqlimGains gains;
  const float* window = nullptr;  // The rising half of the crossfade.
  float* history = nullptr;       // Each channel's previous sub-block.
};

size_t lqlim_query_mem(uint32_t max_channels, uint32_t sub_block);
// Null unless the sub-block has 32, 40, 64, 128 or 256 samples.
LqlimState* lqlim_init(uint32_t max_channels, uint32_t sub_block, void* memory);

// Whenever the limiter starts to run, it starts from an empty delay line.
void lqlim_set_enabled(LqlimState& limiter, bool enabled);
void lqlim_set_bypass(LqlimState& limiter, bool bypass);

// These return 0, or -1 for a value that they cannot take: more channels than the maximum, a block
// that is not whole sub-blocks, an unusual rate or one with fewer than 375 sub-blocks a second.
int lqlim_set_channels(LqlimState& limiter, uint32_t channels);
int lqlim_set_block_size(LqlimState& limiter, uint32_t samples);
int lqlim_set_sample_rate(LqlimState& limiter, int32_t sample_rate);

// The next sub-block fades from the first level to the second.
void lqlim_set_levels(LqlimState& limiter, float previous_level, float level);
inline void lqlim_set_threshold(LqlimState& limiter, float threshold) {
  limiter.threshold = threshold;
}

// Forgets the sound and keeps the settings.
void lqlim_reset(LqlimState& limiter);

// One block; `out` may equal `in`, and channels without an input are skipped. Bypassed, it clips at
// the threshold without delay. Disabled, it writes nothing.
void lqlim_process(LqlimState& limiter, float* const* out, const float* const* in, size_t in_stride,
                   size_t out_stride);

inline float lqlim_get_gain(const LqlimState& limiter) { return limiter.gains.current; }
inline uint32_t lqlim_get_latency(const LqlimState& limiter) {
  return limiter.enabled && !limiter.bypass ? limiter.sub_block : 0;
}

}  // namespace qel
