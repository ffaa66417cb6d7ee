/*
 * Keeps the channels' peaks under a common threshold, one sub-block at a time, with a delay of one
 * sub-block that lets the gain come down before a peak is played. For each sub-block lqlim_process
 * finds the highest peak over the channels, update_gains derives one gain from it, and crossfade
 * plays the stored samples while it moves from the old gain to the new one and stores the fresh
 * samples. The gain combines a fast part with a slow one, which takes over lasting reduction. The
 * smoothing coefficients depend on the sub-block rate, so lqlim_set_sample_rate computes them.
 */
#include "engine/core/limiter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "blocks/arena.h"
#include "blocks/constant_math.h"
#include "blocks/vector.h"
#include "engine/core/level_math.h"

namespace qel {
namespace {

// An output level of 1/256 therefore means unity gain.
constexpr float kLevelScale = 256.0f;
constexpr int32_t kSampleRates[] = {24000, 32000, 44100,  48000, 64000,
                                    88200, 96000, 176400, 192000};
// 48000 Hz in sub-blocks of 128 just reaches this; 44100 Hz gives 344.5 and is refused.
constexpr double kFewestSubBlocksPerSecond = 375;

constexpr double kSlowFallHalfLifeSeconds = 0.040;
constexpr double kSlowRecoveryHalfLifeSeconds = 0.160;
constexpr double kReleaseHalfLifeSeconds = 0.005;

// The slow gain falls until the fast one has only this much left to do (-1.5 dB).
constexpr float kFastGainShare = 0.84140015f;
constexpr float kInverseFastGainShare = 1.1884766f;

// The nearest multiple of 1/32768, for values in 0..1.
constexpr float quantise(double value) {
  const int32_t steps = (static_cast<int32_t>(value * 65536) + 1) / 2;
  return static_cast<float>(steps) / 32768;
}

// 2756.25 is 88200 Hz in sub-blocks of 32 or 176400 Hz in sub-blocks of 64. It is exact in a
// double, so comparing for equality works.
LqlimCoefficients coefficients_for(double sub_blocks_per_second) {
  // The one set that lies a step or two below what the half-lives give.
  if (sub_blocks_per_second == 2756.25) return {0.99371338f, 0.99841309f, 0.95089722f};
  // Gives the factor that halves a distance within the half-life: 5 ms at 1500 sub-blocks a second
  // is 7.5 steps, so 2^(-1/7.5) = 0.912.
  const auto keep = [&](double half_life) {
    return quantise(constant_exp2(-1.0 / (half_life * sub_blocks_per_second)));
  };
  return {keep(kSlowFallHalfLifeSeconds), keep(kSlowRecoveryHalfLifeSeconds),
          keep(kReleaseHalfLifeSeconds)};
}

// sin^2 over a quarter period. Read backwards it is 1 minus itself, exactly.
template <uint32_t Length>
constexpr auto kWindow = [] {
  std::array<float, Length> window{};
  for (uint32_t i = 0; i < Length; ++i) {
    const double sine = sin_turns(2 * i + 1, 8 * Length);
    window[i] = quantise(sine * sine);
  }
  return window;
}();

struct SubBlockShape {
  uint32_t length;
  uint32_t hold_length;
  const float* window;
};

// Short sub-blocks are held for more than one: 3 * 32 = 96 samples, 2 * 40 = 80, then a single
// sub-block from 64 on.
constexpr SubBlockShape kShapes[] = {{32, 3, kWindow<32>.data()},
                                     {40, 2, kWindow<40>.data()},
                                     {64, 1, kWindow<64>.data()},
                                     {128, 1, kWindow<128>.data()},
                                     {256, 1, kWindow<256>.data()}};

LqlimState* carve(Arena& arena, uint32_t max_channels, uint32_t sub_block) {
  auto* limiter = arena.create<LqlimState>();
  auto* history = arena.array<float>(max_channels * sub_block, kSimdAlign);
  if (limiter != nullptr) limiter->history = history;
  return limiter;
}

void clear_history(LqlimState& limiter) {
  vec_fill(limiter.history, 0.0f, limiter.max_channels * limiter.sub_block);
}

void set_switches(LqlimState& limiter, bool enabled, bool bypass) {
  // Has to be read before the switches change. The history stands still while the limiter is off
  // or bypassed, so without clearing it a restart would play old samples.
  const bool was_running = limiter.enabled && !limiter.bypass;
  if (enabled && !bypass && !was_running) clear_history(limiter);
  limiter.enabled = enabled;
  limiter.bypass = bypass;
}

float peak_of(const float* samples, size_t stride, uint32_t count) {
  if (stride == 1) return vec_max_abs(samples, count);
  float peak = 0.0f;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i * stride]));
  return peak;
}

void update_gains(LqlimState& limiter, float peak) {
  LqlimGains& gains = limiter.gains;
  const LqlimCoefficients& keep = limiter.coefficients;
  // The previous sub-block counts too, because it is the one about to be played; the fresh one
  // follows next, starting from the gain reached here.
  const float level = std::max(peak, gains.previous_peak) * gains.slow;
  gains.previous_peak = peak;
  const float needed = level <= limiter.threshold ? 1.0f : limiter.threshold / level;
  const float allowed = gains.slow * needed;

  // With a threshold of 0.5, a peak of 1 and the gains at 1, the gain falls to 0.5 at once and the
  // hold starts again.
  if (gains.current > allowed) {
    gains.target = needed;
    gains.current = allowed;
    gains.held = 0;
  } else if (gains.held < limiter.hold_length) {
    ++gains.held;
  } else {
    gains.target = needed + keep.release * (gains.target - needed);
    // The gain can only rise or stay here: `current` is at most `allowed`, and max() keeps it from
    // dropping with the smoothed target.
    gains.current = std::min(allowed, std::max(gains.slow * gains.target, gains.current));
  }

  if (gains.target < kFastGainShare) {
    // For a threshold of 0.5 and a peak of 1 the first goal is 1.188 * 1 * 0.5 = 0.594. Once the
    // slow gain is there, the fast one needs only 0.5 / 0.594 = 0.841.
    const float goal = kInverseFastGainShare * gains.slow * gains.target;
    gains.slow = one_pole(keep.slow_fall, gains.slow, goal);
  } else {
    gains.slow = one_pole(keep.slow_recovery, gains.slow, 1.0f);
  }
}

// One channel's samples from some point of the block on.
struct Run {
  float* out;
  const float* in;
  size_t in_stride;
  size_t out_stride;
};

void crossfade(const LqlimState& limiter, Run run, float* history, float from_gain, float to_gain) {
  const float* window = limiter.window;
  const size_t length = limiter.sub_block;
  const auto gain_at = [&](auto rise) { return (1.0f - rise) * from_gain + rise * to_gain; };
  if (run.in_stride == 1 && run.out_stride == 1) {
    for (size_t i = 0; i < length; i += kLanes) {
      const Vec4 delayed = Vec4::load(history + i);
      // The input goes into the history before the output is written, so a channel can be
      // processed in place.
      Vec4::load(run.in + i).store(history + i);
      (gain_at(Vec4::load(window + i)) * delayed).store(run.out + i);
    }
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    run.out[i * run.out_stride] =
        gain_at(window[i]) * std::exchange(history[i], run.in[i * run.in_stride]);
  }
}

// Bypass still holds the threshold, by plain clipping and without the delay, and scales
// afterwards.
void clip(const LqlimState& limiter, Run run) {
  const float gain = kLevelScale * limiter.output_level;
  for (size_t i = 0; i < limiter.block_size; ++i) {
    run.out[i * run.out_stride] =
        gain * std::clamp(run.in[i * run.in_stride], -limiter.threshold, limiter.threshold);
  }
}

}  // namespace

size_t lqlim_query_mem(uint32_t max_channels, uint32_t sub_block) {
  return Arena::measure(carve, max_channels, sub_block);
}

LqlimState* lqlim_init(uint32_t max_channels, uint32_t sub_block, void* memory) {
  const auto* shape = std::ranges::find(kShapes, sub_block, &SubBlockShape::length);
  if (shape == std::end(kShapes)) return nullptr;
  LqlimState* limiter = Arena::place(memory, carve, max_channels, sub_block);
  limiter->max_channels = max_channels;
  limiter->block_size = sub_block;
  limiter->sub_block = sub_block;
  limiter->hold_length = shape->hold_length;
  limiter->window = shape->window;
  return limiter;
}

void lqlim_set_enabled(LqlimState& limiter, bool enabled) {
  set_switches(limiter, enabled, limiter.bypass);
}

void lqlim_set_bypass(LqlimState& limiter, bool bypass) {
  set_switches(limiter, limiter.enabled, bypass);
}

int lqlim_set_channels(LqlimState& limiter, uint32_t channels) {
  // The history has room for `max_channels` only.
  if (channels > limiter.max_channels) return -1;
  limiter.channels = channels;
  return 0;
}

int lqlim_set_block_size(LqlimState& limiter, uint32_t samples) {
  if (samples % limiter.sub_block != 0) return -1;
  limiter.block_size = samples;
  return 0;
}

int lqlim_set_sample_rate(LqlimState& limiter, int32_t sample_rate) {
  if (sample_rate == limiter.sample_rate) return 0;
  const double per_second = static_cast<double>(sample_rate) / limiter.sub_block;
  if (std::ranges::count(kSampleRates, sample_rate) == 0 || per_second < kFewestSubBlocksPerSecond)
    return -1;

  limiter.coefficients = coefficients_for(per_second);
  limiter.sample_rate = sample_rate;
  // `current` is kept, so the next crossfade still starts from the gain last played.
  limiter.gains.slow = 1.0f;
  limiter.gains.target = 1.0f;
  return 0;
}

// The next sub-block to be limited fades from the first level to the second; after it
// lqlim_process makes the two equal.
void lqlim_set_levels(LqlimState& limiter, float previous_level, float level) {
  limiter.previous_output_level = previous_level;
  limiter.output_level = level;
}

void lqlim_reset(LqlimState& limiter) {
  limiter.gains = {};
  clear_history(limiter);
}

void lqlim_process(LqlimState& limiter, float* const* out, const float* const* in, size_t in_stride,
                   size_t out_stride) {
  const auto for_each_run = [&](size_t start, auto step) {
    for (uint32_t c = 0; c < limiter.channels; ++c) {
      if (in[c] != nullptr)
        step(c, Run{out[c] + start * out_stride, in[c] + start * in_stride, in_stride, out_stride});
    }
  };
  if (!limiter.enabled) return;
  if (limiter.bypass) return for_each_run(0, [&](uint32_t, Run run) { clip(limiter, run); });

  const uint32_t length = limiter.sub_block;
  for (size_t start = 0; start < limiter.block_size; start += length) {
    float peak = 0.0f;
    // The peak is taken over the channels before any of them is written, so that they share one
    // gain and keep their balance.
    for_each_run(start, [&](uint32_t, Run run) {
      peak = std::max(peak, peak_of(run.in, in_stride, length));
    });
    // Taken before update_gains changes `current`, so that the fade begins where the last one
    // ended.
    const float from_gain = kLevelScale * limiter.previous_output_level * limiter.gains.current;
    update_gains(limiter, peak);
    const float to_gain = kLevelScale * limiter.output_level * limiter.gains.current;
    for_each_run(start, [&](uint32_t c, Run run) {
      crossfade(limiter, run, limiter.history + c * length, from_gain, to_gain);
    });
    limiter.previous_output_level = limiter.output_level;
  }
}

}  // namespace qel
