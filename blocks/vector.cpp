/*
 * Scales, accumulates and searches runs of samples four floats at a time. Apart from the fixed run
 * of 32, each loop hands its leftover elements to scalar code that rounds alike, so a result does
 * not depend on where the vector part ends. Loads are unaligned, so any pointer will do.
 */
#include "blocks/vector.h"

#include <cmath>

namespace qel {

void vec_scale(float* out, const float* in, float gain, uint32_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) (Vec4::load(in + i) * gain).store(out + i);
  for (; i < n; ++i) out[i] = in[i] * gain;
}

void cvec_add_scaled(Complex* sum, const Complex* in, float gain, uint32_t n) {
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    (Vec4::load(as_floats(sum + i)) + Vec4::load(as_floats(in + i)) * gain)
        .store(as_floats(sum + i));
  }
  if (i < n) sum[i] += in[i] * gain;
}

void cvec_apply_gains(Complex* values, const float* gains, uint32_t n) {
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    // Each gain is doubled to cover the real and imaginary part of its value.
    const Vec4 gain = Vec4::load(gains + i);
    float* parts = as_floats(values + i);
    (Vec4::load(parts) * interleave_low(gain, gain)).store(parts);
    (Vec4::load(parts + kLanes) * interleave_high(gain, gain)).store(parts + kLanes);
  }
  for (; i < n; ++i) values[i] *= gains[i];
}

void vec32_max_floor(float* out, const float* in, float floor) {
  for (size_t i = 0; i < 32; i += kLanes) max(Vec4::load(in + i), floor).store(out + i);
}

float vec_max_abs(const float* values, uint32_t n) {
  Vec4 peaks = 0.0f;
  size_t i = 0;
  // The operand order matters: a NaN sample yields the peak so far.
  for (; i + kLanes <= n; i += kLanes) peaks = max(abs(Vec4::load(values + i)), peaks);
  float peak = largest_lane(peaks);
  for (; i < n; ++i) peak = std::max(peak, std::fabs(values[i]));
  return peak;
}

}  // namespace qel
