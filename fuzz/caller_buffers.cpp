/*
 * Provides the memory that a caller passes to the engine and converts samples on their way in and
 * out. A sample buffer takes interleaved floats, stores them in the chosen format and layout, and
 * later turns its whole block back into floats. The descriptors and frames that are handed out are
 * views: they point into vectors owned by the buffer and last no longer than it does.
 */
#include "fuzz/caller_buffers.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qel::fuzz {
namespace {

constexpr uint8_t kRubbish = 0xFF;

int32_t saturated_q31(float x) { return std::isnan(x) ? INT32_MIN : float_to_q31(x); }

template <typename Sample, typename Convert>
void store(const BufferDescriptor& to, std::span<const float> interleaved, Convert convert) {
  // With no channels this loop is not entered, which matters because the inner condition would
  // then compare 0 with the size and might never end.
  for (uint32_t c = 0; c < to.channels; ++c) {
    auto* out = static_cast<Sample*>(to.data[c]);
    for (size_t i = 0; i * to.channels < interleaved.size(); ++i)
      out[i * to.stride] = static_cast<Sample>(convert(interleaved[i * to.channels + c]));
  }
}

// An integer may have been rounded up by half a step, which is taken off again.
template <typename Sample>
std::vector<float> load(const std::vector<uint8_t>& bytes, double step = 1, double rounding = 0) {
  const auto* in = reinterpret_cast<const Sample*>(bytes.data());
  std::vector<float> samples(bytes.size() / sizeof(Sample));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>((in[i] - std::copysign(rounding, in[i])) * step);
  return samples;
}

}  // namespace

void* Rubbish::renew() {
  // The poison has to go first, since AddressSanitizer would report the memset below as soon as it
  // touched a poisoned byte.
  ASAN_UNPOISON_MEMORY_REGION(bytes_.data(), bytes_.size());  // The gaps of a guarded arena.
  std::memset(bytes_.data(), kRubbish, bytes_.size());
  // The offset comes before the returned memory, so the end of that memory is the end of the heap
  // block.
  return bytes_.data() + offset_;
}

SampleBuffer::SampleBuffer(SampleLayout layout, uint32_t channels, size_t frames)
    : layout_(layout), frames_(frames) {
  const size_t sample_bytes = sample_format_bytes(layout.format);
  bytes_.assign(channels * frames * sample_bytes, kRubbish);
  // Three stereo frames of two-byte samples take 12 bytes: the channels start at 0 and 6 if
  // planar, at 0 and 2 if interleaved. With no frames each start stays at the block's beginning.
  for (uint32_t c = 0; c < channels; ++c)
    starts_.push_back(bytes_.data() +
                      c * (layout.planar ? frames : std::min<size_t>(frames, 1)) * sample_bytes);
}

BufferDescriptor SampleBuffer::descriptor() const {
  const auto channels = static_cast<uint32_t>(starts_.size());
  return {channels, layout_.planar ? 1 : channels, layout_.format, starts_.data()};
}

std::vector<float> SampleBuffer::read() const {
  switch (layout_.format) {
    case SampleFormat::kRaw32:
    case SampleFormat::kFloat32:
      return load<float>(bytes_);
    case SampleFormat::kFloat64:
      return load<double>(bytes_);
    case SampleFormat::kInt16:
      // 16384 reads as 16383.5 / 32768, about 0.49998, and -32768 as about -0.99998.
      return load<int16_t>(bytes_, 0x1p-15, 0.5);
    case SampleFormat::kInt32:
      return load<int32_t>(bytes_, 0x1p-31, 0.5);
    default:
      return std::vector<float>(starts_.size() * frames_);
  }
}

void SampleBuffer::write(std::span<const float> interleaved) {
  const BufferDescriptor to = descriptor();
  switch (layout_.format) {
    case SampleFormat::kRaw32:
    case SampleFormat::kFloat32:
      return store<float>(to, interleaved, [](float x) { return x; });
    case SampleFormat::kFloat64:  // The largest go beyond the range of a float.
      // The parameter is a double so that the square does not overflow: 1e35 becomes about 1e70.
      return store<double>(to, interleaved, [](double x) { return x > 1e30 ? x * x : x; });
    case SampleFormat::kInt16:
      return store<int16_t>(to, interleaved, [](float x) { return saturated_q31(x) >> 16; });
    case SampleFormat::kInt32InputOnly:
    case SampleFormat::kInt32:
      return store<int32_t>(to, interleaved, saturated_q31);
    default:
      return;
  }
}

BandBuffer::BandBuffer(uint32_t channels, uint32_t slots, uint32_t bands)
    : values_(size_t{2} * channels * slots * bands), slots_(channels * slots), channels_(channels) {
  // With 2 channels, 4 slots and 64 bands, slot pointer 5 is slot 1 of channel 1 and starts at
  // complex value 320.
  for (size_t i = 0; i < slots_.size(); ++i)
    slots_[i] = reinterpret_cast<Complex*>(values_.data()) + i * bands;
  for (size_t c = 0; c < channels; ++c) channels_[c] = slots_.data() + c * slots;
  frame_ = {channels, slots, bands, channels_.data(), channels, slots, bands};
}

}  // namespace qel::fuzz
