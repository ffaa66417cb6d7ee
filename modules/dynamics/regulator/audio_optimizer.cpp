/*
 * Keeps each channel's gain curve in a pending and a committed form, and touches no audio itself.
 * The setters write limited gains to the pending rows and raise `dirty`; commit converts them to
 * LogLevels, which the getter hands out. Commit does nothing while `dirty` is down, so a changed
 * enable switch has to raise it too.
 */
#include "modules/dynamics/regulator/audio_optimizer.h"

#include <algorithm>

#include "blocks/arena.h"
#include "engine/core/band_map.h"
#include "engine/core/parameter.h"

namespace qel {

struct AudioOptimizer {
  const BandLayout* layout = nullptr;
  Parameter<bool> enable;
  BandMap map;
  std::array<PerBand<int32_t>, kMaxChannels> pending_gains{};  // 1/16 dB
  ChannelCurves gains{};
  // Starts raised, so that the first commit goes through even before any setter has changed
  // something.
  bool dirty = true;
};

namespace {

constexpr int32_t kGainLimitSixteenths = 480;

bool set_channel(const BandMap& map, PerBand<int32_t>& row, const int32_t* gains) {
  if (gains == nullptr) return store_if_changed(row, {});
  return band_map_set_gains(map, row, gains, -kGainLimitSixteenths, kGainLimitSixteenths);
}

}  // namespace

size_t audio_optimizer_query_mem() { return Arena::size_of<AudioOptimizer>(); }

AudioOptimizer* audio_optimizer_create(const BandLayout& layout, void* memory) {
  auto* optimizer = Arena::place_record<AudioOptimizer>(memory);
  // Only the address is kept, so the layout must outlive the optimizer.
  optimizer->layout = &layout;
  band_map_set_freqs(optimizer->map, layout, kOctaveBandsHz.data(), kOctaveBandsHz.size());
  return optimizer;
}

bool audio_optimizer_set_enable(AudioOptimizer& optimizer, int32_t enable) {
  return mark_dirty(optimizer.dirty, optimizer.enable.set(enable != 0));
}

bool audio_optimizer_set_bands(AudioOptimizer& optimizer, uint32_t count,
                               const uint32_t* frequencies_hz,
                               const int32_t* const* channel_gains) {
  if (channel_gains == nullptr ||
      band_map_set_freqs(optimizer.map, *optimizer.layout, frequencies_hz, count) ==
          BandMapResult::kInvalid) {
    // An invalid list leaves the pending gains as they are; the result still reports earlier
    // changes that await a commit.
    return optimizer.dirty;
  }
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    // With `|=` each row is stored, whereas `||` would skip the rows after the first change.
    optimizer.dirty |= set_channel(optimizer.map, optimizer.pending_gains[c], channel_gains[c]);
  }
  return optimizer.dirty;
}

void audio_optimizer_commit(AudioOptimizer& optimizer) {
  if (!optimizer.dirty) return;
  optimizer.enable.commit();
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    std::ranges::transform(optimizer.pending_gains[c], optimizer.gains[c].begin(),
                           level_from_sixteenths);
  }
  optimizer.dirty = false;
}

bool audio_optimizer_is_enabled(const AudioOptimizer& optimizer) {
  return optimizer.enable.committed;
}

// The next commit that finds changes overwrites the curves behind this pointer.
const ChannelCurves* audio_optimizer_get_gains(const AudioOptimizer& optimizer) {
  return audio_optimizer_is_enabled(optimizer) ? &optimizer.gains : nullptr;
}

}  // namespace qel
