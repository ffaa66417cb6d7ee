/*
 * The shared sums, statistics, logarithm, sorting and peak tests behind the extractors. The
 * statistics first find the headroom of their values, scale by it, sum, and scale back, so their
 * results are in the scale of the input. The order of additions and the split of the scale factors
 * belong to the arithmetic the models are trained on, even where another form would be equal on
 * paper.
 */
#include "modules/spatial/classifier/numerics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "blocks/vector.h"

namespace qel {
namespace {

float mean_at_headroom(KvValues values, int shift, int headroom) {
  return kv_sum_scaled(values, shift - headroom) * kv_reciprocal(values.size()) *
         pow2(shift - headroom);
}

template <typename Beyond>
bool is_local_extreme(KvValues values, uint32_t i, uint32_t width, Beyond beyond) {
  // Values within `width` of either end lack a full set of neighbours and never qualify, so a run
  // shorter than 2 * width + 1 has no extreme.
  if (i < width || i + width >= values.size()) return false;
  for (uint32_t j = 1; j <= width; ++j) {
    // Equality is allowed on the left but not on the right: in {1, 3, 3, 1} with width 1, index 1
    // fails against its right neighbour and index 2 passes.
    if (beyond(values[i - j], values[i]) || !beyond(values[i], values[i + j])) return false;
  }
  return true;
}

}  // namespace

int kv_headroom(KvValues values, int cap) {
  return std::min(cap, vec_headroom(values.data(), static_cast<uint32_t>(values.size())));
}

float kv_sum_scaled(KvValues values, int shift) {
  const float scale = pow2(-shift);
  float sum = 0.0f;
  for (const float value : values) sum += value * scale;
  return sum;
}

float kv_mean(KvValues values, int shift) {
  return values.empty() ? 0.0f : mean_at_headroom(values, shift, kv_headroom(values));
}

float kv_std_about(KvValues values, int shift, float mean, int headroom) {
  if (values.empty()) return 0.0f;
  // One bit less than the headroom keeps each value within a half, so that its distance from the
  // mean stays within 1 before it is squared. The last factor of the return undoes it. The sum is
  // divided by the full count: {1, 3} about 2 gives 1.
  const float scale = pow2(headroom - 1);
  const float centre = mean * scale;
  float sum = 0.0f;
  for (const float value : values) {
    const float distance = value * scale - centre;
    sum += distance * distance * pow2(-shift);
  }
  return std::sqrt(sum * kv_reciprocal(values.size()) * pow2(shift)) * pow2(1 - headroom);
}

KvMeanStd kv_mean_std(KvValues values, int shift) {
  if (values.empty()) return {};
  const int headroom = kv_headroom(values);
  const float mean = mean_at_headroom(values, shift, headroom);
  return {mean, kv_std_about(values, shift, mean, headroom)};
}

KvMeanStd kv_mean_std_newest_last(KvSeries values, uint32_t newest, int& older_headroom) {
  // With the newest value set to 0 the headroom is that of the older ones alone, which is what the
  // caller gets back. The value returns to its place before the deviation is taken; `values` is a
  // copy, so the history is not touched.
  const float last = std::exchange(values[newest], 0.0f);
  older_headroom = kv_headroom(values, older_headroom);
  const int headroom = std::min(older_headroom, headroom_of(last));
  const int shift = kKvWindowShift - headroom;
  const float sum = kv_sum_scaled(values, shift) + last * pow2(-shift);
  const float mean = sum * kv_reciprocal(values.size()) * pow2(shift);
  values[newest] = last;
  return {mean, kv_std_about(values, kKvWindowShift, mean, headroom)};
}

float kv_log_approx(float x, int q) {
  constexpr int kOneOver48InQ31 = 44739244;
  // The cubic misses 0 slightly at 1, since its coefficients add up to about -0.0001, so this case
  // is answered exactly.
  if (q == 0 && x == 1.0f) return 0.0f;
  float octaves_down = 1.0f;  // -log2(x) / 48
  if (const int headroom = headroom_of(x); headroom < 31) {
    // Splits x into 2^-headroom and m in 0.5..1, where the cubic gives about -log2(m) / 8 and the
    // factor 1/6 brings it to 48ths. For x = 0.25 the headroom is 1 and m is 0.5: 1/48 + 0.125/6
    // is about 2/48, or two octaves down. The limit of 31 also keeps the integer product within 32
    // bits.
    const float m = x * pow2(headroom);
    const float cubic = ((-0.153212011f * m + 0.515022635f) * m - 0.754502594f) * m + 0.392591536f;
    octaves_down = static_cast<float>(headroom * kOneOver48InQ31) * 0x1p-31f + cubic * 0.166666672f;
  }
  return (static_cast<float>(q) * 0.015625f - 0.75f * octaves_down) * 0.693147182f;
}

// Exchanges neighbours without a branch: the runs are short and their order is unpredictable.
void kv_sort_ascending(KvValues in, std::span<float> out) {
  for (size_t sorted = 0; sorted < in.size(); ++sorted) {
    // Read before anything is written at or beyond this index, which is why `out` may be the same
    // run as `in`. For {3, 1, 2} the run becomes {1, 3, 2}, then {1, 2, 3}.
    float rising = in[sorted];
    for (size_t i = 0; i < sorted; ++i) {
      const float resident = out[i];
      out[i] = std::min(resident, rising);
      rising = std::max(resident, rising);
    }
    out[sorted] = rising;
  }
}

bool kv_is_local_max(KvValues values, uint32_t i, uint32_t width) {
  return is_local_extreme(values, i, width, std::greater<>());
}

bool kv_is_local_min(KvValues values, uint32_t i, uint32_t width) {
  return is_local_extreme(values, i, width, std::less<>());
}

uint32_t kv_argmax(KvValues values) {
  return static_cast<uint32_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

}  // namespace qel
