// The arithmetic that the feature extractors share. Sums and squares are formed on values shifted
// up by their headroom, so that the faintest sound gives the same features as any other. A `shift`
// is the k of the 2^k by which the terms of a sum are divided, to leave room for it.
//
// The models are trained on exactly this arithmetic: after any change to it, or to an extractor,
// run `./dev train`.
#pragma once

#include <cstdint>
#include <span>

#include "blocks/float_bits.h"
#include "modules/spatial/classifier/schedule.h"

namespace qel {

using KvValues = std::span<const float>;

inline constexpr int kKvWindowShift = 5;  // The shift for a whole window.
inline constexpr int kKvHeadroomCap = 32;
// Added to amplitudes before their logarithm is taken: -100 dB.
inline constexpr float kKvAmplitudeFloor = 9.99999975e-06f;

struct KvMeanStd {
  float mean = 0.0f;
  float deviation = 0.0f;
};

// The least headroom among the values, and at most `cap`.
int kv_headroom(KvValues values, int cap = kMaxShift);

// The sum divided by 2^shift.
float kv_sum_scaled(KvValues values, int shift);

// These give 0 for no values.
float kv_mean(KvValues values, int shift = kKvWindowShift);
float kv_std_about(KvValues values, int shift, float mean, int headroom);
KvMeanStd kv_mean_std(KvValues values, int shift = kKvWindowShift);

// The same over a window, with its newest value added last. `older_headroom` comes in as a cap and
// is lowered to the headroom of the other 31.
KvMeanStd kv_mean_std_newest_last(KvSeries values, uint32_t newest, int& older_headroom);

// ln(x * 2^q) / 64 within 1e-5, for 2^-31 <= x < 1. A smaller x counts as 2^-48; above 1 the result
// goes on rising, but as a cubic.
float kv_log_approx(float x, int q);

// `out` has room for all of `in`, and may be the same run.
void kv_sort_ascending(KvValues in, std::span<float> out);

// Whether values[i] stands out among `width` neighbours on each side. Of a plateau, the last value
// does.
bool kv_is_local_max(KvValues values, uint32_t i, uint32_t width);
bool kv_is_local_min(KvValues values, uint32_t i, uint32_t width);

// The index of the first largest value; 0 for no values.
uint32_t kv_argmax(KvValues values);

constexpr float kv_reciprocal(size_t count) { return 1.0f / static_cast<float>(count); }

// Divides by a positive number through its normalised reciprocal, which cannot overflow.
class KvDivisor {
 public:
  constexpr explicit KvDivisor(float divisor)
      : headroom_(headroom_of(divisor)), half_reciprocal_(0.5f / (divisor * pow2(headroom_))) {}

  // value / divisor / 2^shift
  constexpr float divide(float value, int shift) const {
    return value * half_reciprocal_ * pow2(headroom_ + 1 - shift);
  }

  constexpr int headroom() const { return headroom_; }
  // 0.5 / (divisor * 2^headroom)
  constexpr float half_reciprocal() const { return half_reciprocal_; }

 private:
  int headroom_;
  float half_reciprocal_;
};

}  // namespace qel
