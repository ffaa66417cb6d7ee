/*
 * Moves audio between the caller's buffers, which have a format and a stride, and blocks of floats
 * held channel by channel. input_convert and output_convert choose a sample type and a conversion
 * by format and hand them to the read and write templates, which step through the channels.
 * Samples that are read pass through guard, so later stages get finite values within the input
 * limit. Writing has no such guard and relies on the integer conversions to saturate.
 */
#include "engine/core/buffers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "blocks/arena.h"
#include "blocks/simd.h"

namespace qel {
namespace {

constexpr float kLargestFloat = std::numeric_limits<float>::max();

// The comparison fails for NaN as well as for an infinity, so both give 0.
Vec4 guard(Vec4 samples) {
  return select(abs(samples) <= kLargestFloat,
                clamp(samples, -kMaxInputMagnitude, kMaxInputMagnitude), 0.0f);
}

// Narrows without overflowing into an infinity, which would be taken for rubbish.
float narrow(double sample) {
  if (!std::isfinite(sample)) return 0.0f;
  // 1e300 becomes 1024 here; narrowed as it is, it would reach guard as an infinity and become 0.
  return static_cast<float>(std::clamp<double>(sample, -kMaxInputMagnitude, kMaxInputMagnitude));
}

int16_t float_to_q15(float x) {
  return static_cast<int16_t>(round_to_int(std::clamp(x * 32768.0f, -32768.0f, 32767.0f)));
}

// `offset` counts the samples of one channel, so it is multiplied by the stride just like the
// index.
template <typename Sample, typename Convert>
void read(const PlanarBuffer& to, const BufferDescriptor& from, uint32_t offset, Convert convert) {
  const size_t stride = from.stride;
  const size_t samples = to.samples;
  for (uint32_t c = 0; c < to.channels; ++c) {
    const Sample* in = static_cast<const Sample*>(from.data[c]) + offset * stride;
    const auto at = [&](size_t i) { return convert(in[i * stride]); };
    float* out = to.data[c];
    size_t i = 0;
    for (; i + kLanes <= samples; i += kLanes)
      guard({at(i), at(i + 1), at(i + 2), at(i + 3)}).store(out + i);
    // The last one to three samples go singly, so that neither buffer is touched past its end.
    for (; i < samples; ++i) out[i] = guard(at(i)).first();
  }
}

template <typename Sample, typename Convert>
void write(const PlanarBuffer& from, const BufferDescriptor& to, uint32_t offset, Convert convert) {
  const size_t stride = to.stride;
  const size_t samples = from.samples;
  for (uint32_t c = 0; c < from.channels; ++c) {
    const float* in = from.data[c];
    Sample* out = static_cast<Sample*>(to.data[c]) + offset * stride;
#pragma GCC unroll 4
    for (size_t i = 0; i < samples; ++i) out[i * stride] = convert(in[i]);
  }
}

}  // namespace

uint32_t sample_format_bytes(SampleFormat format) {
  constexpr uint32_t kBytes[] = {0, 1, 0, 4, 2, 4, 4, 4, 8};
  const auto code = static_cast<uint32_t>(format);
  return code < std::size(kBytes) ? kBytes[code] : 0;
}

// This rules out kInt8 too, whose size of 1 is known but for which input_convert has no case. A
// larger size in the table needs a case there.
bool sample_format_is_readable(SampleFormat format) { return sample_format_bytes(format) > 1; }

PlanarBuffer planar_carve(Arena& arena, uint32_t channels, uint32_t samples) {
  auto* table = arena.scratch<float*>(channels);
  for (uint32_t c = 0; c < channels; ++c) {
    // Requested even when `table` is null, so that the arena sees the same requests either way.
    auto* storage = arena.scratch<float>(samples, kSimdAlign);
    if (table != nullptr) table[c] = storage;
  }
  return {channels, samples, table, channels, samples};
}

void input_convert(const PlanarBuffer& to, const BufferDescriptor& from, uint32_t offset) {
  switch (from.format) {
    case SampleFormat::kRaw32:
    case SampleFormat::kFloat32:
      return read<float>(to, from, offset, [](float x) { return x; });
    case SampleFormat::kInt16:
      return read<int16_t>(to, from, offset, [](int16_t x) { return q15_to_float(x); });
    case SampleFormat::kInt32InputOnly:
    case SampleFormat::kInt32:
      return read<int32_t>(to, from, offset, [](int32_t x) { return q31_to_float(x); });
    case SampleFormat::kFloat64:
      return read<double>(to, from, offset, [](double x) { return narrow(x); });
    default:
      for (uint32_t c = 0; c < to.channels; ++c) std::fill_n(to.data[c], to.samples, 0.0f);
  }
}

void input_guard(float* out, const float* in, uint32_t count) {
  // Works in whole groups of four: a count of 6 would read and write 8 values.
  for (size_t i = 0; i < count; i += kLanes) guard(Vec4::load(in + i)).store(out + i);
}

void output_convert(const PlanarBuffer& from, const BufferDescriptor& to, uint32_t offset) {
  switch (to.format) {
    case SampleFormat::kRaw32:
    case SampleFormat::kFloat32:
      return write<float>(from, to, offset, [](float x) { return x; });
    case SampleFormat::kInt16:
      return write<int16_t>(from, to, offset, [](float x) { return float_to_q15(x); });
    case SampleFormat::kInt32:
      return write<int32_t>(from, to, offset, [](float x) { return float_to_q31(x); });
    case SampleFormat::kFloat64:
      return write<double>(from, to, offset, [](float x) { return static_cast<double>(x); });
    default:
      return;
  }
}

int32_t float_to_q31(float x) {
  // 2^31 does not fit an int32_t, so full scale is caught first. The next float below 1 gives
  // 2147483520, which fits.
  if (x >= 1.0f) return std::numeric_limits<int32_t>::max();
  return round_to_int(std::max(x, -1.0f) * 0x1p31f);
}

}  // namespace qel
