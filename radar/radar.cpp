/*
 * Runs the radar from settings to sector levels. Setters leave converted values in a pending
 * record under the lock, and radar_prepare hands them to the sectors when it gets the lock at
 * once. radar_process then copies the main channels to scratch memory, filters them there, and
 * goes from covariance through components and directions to levels. Filter state and levels last
 * from block to block; the scratch contents do not.
 */
#include "radar/radar.h"

#include <algorithm>
#include <array>

#include "blocks/arena.h"
#include "blocks/flush_to_zero.h"
#include "blocks/vector.h"
#include "engine/core/lock.h"
#include "engine/core/parameter.h"
#include "radar/eigen.h"
#include "radar/layouts.h"
#include "radar/prefilter.h"
#include "radar/sectors.h"

namespace qel {

struct RadarInstance {
  // Fixed by radar_open.
  const RadarRateConfig* config;
  // Read on the thread that opens the instance and applied in each radar_process, whichever thread
  // calls that.
  uint32_t control_word;

  // Under the lock.
  CriticalSection lock;
  RadarParams pending;
  bool dirty;

  // The processing thread's own.
  BufferDescriptor input;
  // Points into the static table, so comparing pointers is enough to notice a change.
  const RadarLayout* layout;
  RadarPreFilterState prefilter;
  RadarSectorState sectors;
};

namespace {

// The same for each supported rate; the assertion stops the build if the instance outgrows it.
constexpr size_t kPersistentBytes = 1100;
static_assert(Arena::size_of<RadarInstance>() <= kPersistentBytes);

constexpr int32_t kMaxBlocks = 8;

constexpr float kDbPerUnit = 0.0625f;
constexpr int32_t kMinNoiseFloor = -2400;
constexpr int32_t kMaxNoiseFloor = -16;
constexpr int32_t kMaxBoost = 2400;
constexpr uint32_t kMaxSmoothing = 50;
constexpr float kDefaultNoiseFloorDb = -30.0f;
constexpr float kDefaultBoostDb = 25.0f;
constexpr uint32_t kDefaultSmoothing = 5;

// Turns a time constant into the share of the old level that is kept. At 48000 Hz an amount of 5
// gives 1 - 1/5 = 0.8. At 44100 Hz a block lasts longer, so 5 units are 4.59 blocks and give about
// 0.78. There an amount of 1 is 0.92 blocks, which the maximum raises to 1 to keep the result from
// going negative.
float smoothing_coefficient(uint32_t amount, uint32_t sample_rate) {
  // Only at 44100 Hz is a block not 20 ms long.
  const float blocks_per_unit = sample_rate == 44100 ? 44100.0f / 48000.0f : 1.0f;
  return 1.0f - 1.0f / std::max(1.0f, static_cast<float>(amount) * blocks_per_unit);
}

void set_pending(RadarInstance& radar, float RadarParams::*field, float value) {
  const LockScope lock(radar.lock);
  // Or-ing keeps an earlier change marked when this setter repeats the value already stored.
  radar.dirty |= store_if_changed(radar.pending.*field, value);
}

// With the lock held.
void radar_apply_params(RadarInstance& radar) {
  if (!radar.dirty) return;
  radar_sector_configure(radar.sectors, radar.pending);
  radar.dirty = false;
}

// Copies the main channels of the prepared block into the scratch memory, as floats.
PlanarBuffer radar_convert_buffer(const RadarInstance& radar, void* scratch) {
  const auto channels = static_cast<uint32_t>(radar.layout->speakers.size());
  std::array<void*, kRadarMaxMainChannels> starts{};
  for (uint32_t c = 0; c < channels; ++c) {
    // Closes the gap that the LFE leaves: 5.1 takes input channels 0, 1, 2, 4 and 5.
    starts[c] = radar.input.data[radar.layout->speakers[c].channel];
  }
  const uint32_t frames = radar_block_frames(radar.config->sample_rate);
  const PlanarBuffer block = Arena::place(scratch, planar_carve, channels, frames);
  input_convert(block, {channels, radar.input.stride, radar.input.format, starts.data()});
  return block;
}

}  // namespace

size_t radar_query_persistent_size(const RadarInitInfo& info) {
  return radar_rate_config(info.sample_rate) ? kPersistentBytes : 0;
}

size_t radar_query_scratch_size(const RadarInitInfo& info) {
  if (!radar_rate_config(info.sample_rate)) return 0;
  // What radar_convert_buffer carves for the most main channels, the guards of the fuzzers' build
  // included: otherwise 28 bytes for each frame of a block and 280 for the table and alignment.
  return Arena::measure(planar_carve, kRadarMaxMainChannels, radar_block_frames(info.sample_rate));
}

RadarInstance* radar_open(const RadarInitInfo& info, void* memory) {
  const RadarRateConfig* config = radar_rate_config(info.sample_rate);
  if (!config) return nullptr;
  vec_lib_init();

  auto* radar = Arena::place_record<RadarInstance>(memory);
  radar->config = config;
  radar->control_word = read_control_word();
  lock_init(radar->lock);
  radar->pending = {kDefaultNoiseFloorDb, kDefaultBoostDb,
                    smoothing_coefficient(kDefaultSmoothing, info.sample_rate)};
  // Stereo stands until the first radar_prepare, so the layout is never null.
  radar->layout = radar_layout(2);
  radar_sector_init(radar->sectors, radar->pending);
  return radar;
}

void radar_close(RadarInstance* instance) { lock_delete(instance->lock); }

void radar_reset(RadarInstance* instance) {
  instance->prefilter = {};
  radar_sector_reset_levels(instance->sectors);
}

const char* radar_version() { return "1.1.0"; }

int32_t radar_prepare(RadarInstance* instance, int32_t blocks, const BufferDescriptor& input,
                      RadarInputFormat format) {
  // The channel count picks the layout and the format must then agree: six channels announced as
  // kSurround71 are refused. Refusal comes before anything is stored.
  const RadarLayout* layout = radar_layout(input.channels);
  if (!layout || layout->format != format || !sample_format_is_readable(input.format) ||
      blocks < 1 || blocks > kMaxBlocks) {
    return kRadarRefused;
  }
  instance->input = input;
  // The filter lanes and levels belong to the old speakers and would leak into the new layout.
  if (store_if_changed(instance->layout, layout)) radar_reset(instance);

  // If a setter holds the lock, the change stays marked and a later call applies it.
  if (lock_try_enter(instance->lock) == kLockTaken) {
    radar_apply_params(*instance);
    lock_leave(instance->lock);
  }
  return kRadarAccepted;
}

void radar_process(RadarInstance* instance, void* scratch) {
  const FlushToZeroScope flush(instance->control_word);
  const PlanarBuffer block = radar_convert_buffer(*instance, scratch);
  // Filters in place, so the covariance below must come after it.
  radar_prefilter(instance->config->prefilter, instance->prefilter, block);
  const RadarEigenState eigen = radar_eigen_update(radar_covariance(block), block.channels);
  const RadarVector directions = radar_component_directions(eigen, instance->layout->speakers);
  radar_sector_levels(instance->sectors, eigen, directions);
}

void radar_get_results(RadarInstance* instance, uint32_t* count, int32_t* angles, int32_t* levels) {
  // Guards against setters only. radar_process updates the sectors without the lock, so this must
  // run on the same thread.
  const LockScope lock(instance->lock);
  if (count) *count = kRadarSectors;
  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    if (angles) angles[i] = radar_sector_angle(i);
    if (levels) levels[i] = radar_sector_result(instance->sectors, i);
  }
}

void radar_set_noise_floor(RadarInstance* instance, int32_t level) {
  // Clamped while still in sixteenths: -480 becomes -30 dB.
  const auto units = static_cast<float>(std::clamp(level, kMinNoiseFloor, kMaxNoiseFloor));
  set_pending(*instance, &RadarParams::noise_floor_db, units * kDbPerUnit);
}

void radar_set_sensitivity_boost(RadarInstance* instance, int32_t boost) {
  const auto units = static_cast<float>(std::clamp(boost, 0, kMaxBoost));
  set_pending(*instance, &RadarParams::boost_db, units * kDbPerUnit);
}

void radar_set_smoothing(RadarInstance* instance, uint32_t amount) {
  // Zero is raised to 1, which gives a coefficient of 0 and so no smoothing.
  amount = std::clamp(amount, 1u, kMaxSmoothing);
  set_pending(*instance, &RadarParams::smoothing,
              smoothing_coefficient(amount, instance->config->sample_rate));
}

}  // namespace qel
