// The sound radar's analysis library: how strongly sound arrives from each of 24 sectors around the
// listener. It only listens. Each block's main channels are high-pass filtered and split into
// uncorrelated components, and each component raises the level of the sector that it points to.
//
// The caller owns all memory; the library never allocates. An instance lives like this:
//
//   the two size queries -> radar_open
//     -> { radar_prepare, radar_process, radar_get_results }... -> radar_close
//
// The calls in braces and radar_reset belong to one processing thread. The setters may be called
// from any thread meanwhile. Nothing may run beside radar_open or radar_close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/buffers.h"

namespace qel {

struct RadarInstance;

struct RadarInitInfo {
  uint32_t sample_rate = 0;  // 44100, 48000, 96000 or 192000 Hz.
};

// (main channels << 4) | all channels, plus 0x100 with an LFE channel, which is never analysed.
enum class RadarInputFormat : uint32_t {
  kNone = 0,
  kStereo = 0x022,      // L R
  kSurround51 = 0x156,  // L R C LFE Ls Rs
  kSurround71 = 0x178,  // L R C LFE Lb Rb Ls Rs
};

inline constexpr uint32_t kRadarSectors = 24;
inline constexpr uint32_t kRadarMaxChannels = 8;
inline constexpr int32_t kRadarFullScale = 32767;

// The frames of one analysis block: 20 ms at 48000 Hz and its multiples.
constexpr uint32_t radar_block_frames(uint32_t sample_rate) {
  uint32_t frames = 960;
  for (; sample_rate > 48000; sample_rate /= 2) frames *= 2;
  return frames;
}

// ---- Life cycle --------------------------------------------------------------------------------

// The bytes of the instance and of its scratch memory; 0 for an unsupported rate. The scratch is
// used only during radar_process.
size_t radar_query_persistent_size(const RadarInitInfo& info);
size_t radar_query_scratch_size(const RadarInitInfo& info);
// Null for an unsupported rate. The analysis will run under this thread's floating-point control
// word, with denormal numbers flushed to zero.
RadarInstance* radar_open(const RadarInitInfo& info, void* memory);
// Afterwards the memory may be freed.
void radar_close(RadarInstance* instance);
// Forgets the sound heard so far, and keeps the settings.
void radar_reset(RadarInstance* instance);
const char* radar_version();

// ---- Processing --------------------------------------------------------------------------------

inline constexpr int32_t kRadarAccepted = 0;
inline constexpr int32_t kRadarRefused = 1;

// Announces one block and takes up changed settings; it never waits. What `input` points to must
// stay valid until radar_process returns. A new layout starts the analysis afresh.
//
// Refused, and then radar_process must not follow: an unknown layout, a channel count that is not
// the layout's, a sample format that cannot be read, or `blocks` outside 1..8. Whatever `blocks`
// says, one block is analysed.
int32_t radar_prepare(RadarInstance* instance, int32_t blocks, const BufferDescriptor& input,
                      RadarInputFormat format);

void radar_process(RadarInstance* instance, void* scratch);

// Any of the three pointers may be null. Waits for a setter that is just storing its value.
//   count   kRadarSectors, which is also the length of the two arrays.
//   angles  Each sector's lower edge in 1/16 degree, 0 ahead and positive to the left. A sector is
//           15 degrees wide; the last one reaches around the back to the first.
//   levels  0 at the noise floor, rising linearly in dB to kRadarFullScale.
void radar_get_results(RadarInstance* instance, uint32_t* count, int32_t* angles, int32_t* levels);

// ---- Settings ----------------------------------------------------------------------------------
//
// A setter clamps its value to the stated range, and a later radar_prepare takes it up. Defaults
// are in brackets.

// The bottom of the scale in 1/16 dB: -2400..-16 [-480]. A change lets all levels start from it.
void radar_set_noise_floor(RadarInstance* instance, int32_t level);
// How far the top of the scale lies below 0 dB, in 1/16 dB: 0..2400 [400]. The top stays at least
// 1 dB above the floor.
void radar_set_sensitivity_boost(RadarInstance* instance, int32_t boost);
// The levels' time constant in units of 20 ms: 1 (no smoothing) to 50 [5].
void radar_set_smoothing(RadarInstance* instance, uint32_t amount);

}  // namespace qel
