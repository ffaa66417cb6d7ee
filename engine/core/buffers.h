// The caller's sample buffers, the engine's planar ones, and the conversions between them.
#pragma once

#include <cstdint>

namespace qel {

class Arena;

enum class SampleFormat : uint32_t {
  kInt8 = 1,   // Known by its size only.
  kRaw32 = 3,  // Floats, copied bit for bit.
  kInt16 = 4,
  kInt32InputOnly = 5,  // Read like kInt32, never written.
  kInt32 = 6,
  kFloat32 = 7,
  kFloat64 = 8,
};

// 0 for an unknown code.
uint32_t sample_format_bytes(SampleFormat format);
// Whether input_convert can read the format.
bool sample_format_is_readable(SampleFormat format);

// A buffer of the caller's.
struct BufferDescriptor {
  uint32_t channels = 0;
  uint64_t stride = 0;  // Samples between a channel's samples: `channels` if interleaved, else 1.
  SampleFormat format = SampleFormat::kFloat32;
  void* const* data = nullptr;  // Each channel's first sample.
};

// One block of float samples, channel by channel.
struct PlanarBuffer {
  uint32_t channels = 0;
  uint32_t samples = 0;
  float** data = nullptr;
  uint32_t channel_capacity = 0;
  uint32_t sample_capacity = 0;
};

// Lays out a buffer with all of its room in use. The samples keep whatever the memory held.
PlanarBuffer planar_carve(Arena& arena, uint32_t channels, uint32_t samples);

// Input is limited to +60 dB over full scale: far above any real over, and far below the level at
// which a power or a recursive state could overflow.
inline constexpr float kMaxInputMagnitude = 1024.0f;

// Fills the channels and samples that `to` has in use, from sample `offset` of the caller's buffer
// on. A sample that is not finite becomes 0, as does all of a format that cannot be read.
void input_convert(const PlanarBuffer& to, const BufferDescriptor& from, uint32_t offset = 0);

// The same guard for values that are floats already; `count` is a multiple of four.
void input_guard(float* out, const float* in, uint32_t count);

// The reverse of input_convert. Integer formats saturate; a format that cannot be written leaves
// `to` untouched.
void output_convert(const PlanarBuffer& from, const BufferDescriptor& to, uint32_t offset = 0);

// x * 2^31, rounded and saturated.
int32_t float_to_q31(float x);
constexpr float q31_to_float(int32_t x) { return static_cast<float>(x) * 0x1p-31f; }
constexpr float q15_to_float(int32_t x) { return static_cast<float>(x) * 0x1p-15f; }

}  // namespace qel
