#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "radar/layouts.h"
#include "radar/radar.h"
#include "tests/support/memory.h"
#include "tests/support/signals.h"

namespace qel::test {

inline constexpr uint32_t kRadarRates[] = {44100, 48000, 96000, 192000};

using SectorLevels = std::array<int32_t, kRadarSectors>;
using Sectors = std::vector<uint32_t>;

// The sectors that show anything.
inline Sectors lit(const SectorLevels& levels) {
  Sectors sectors;
  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    if (levels[i] > 0) sectors.push_back(i);
  }
  return sectors;
}

// Sector 11 is centred on 0 degrees, and each is 15 degrees wide.
constexpr uint32_t sector_at(int degrees) { return ((degrees + 172 + 360) % 360) / 15; }

// A radar in memory of exactly the stated sizes. It converts to the handle.
class RadarRig {
 public:
  explicit RadarRig(uint32_t rate = 48000, size_t memory_offset = 8)
      : info_{rate},
        memory_(radar_query_persistent_size(info_), memory_offset),
        scratch_(radar_query_scratch_size(info_), memory_offset),
        instance_(radar_open(info_, memory_.get())) {}
  ~RadarRig() { radar_close(instance_); }

  operator RadarInstance*() const { return instance_; }
  void* scratch() { return scratch_.get(); }
  size_t frames(size_t blocks) const { return blocks * radar_block_frames(info_.sample_rate); }

  SectorLevels levels() const {
    SectorLevels levels{};
    radar_get_results(instance_, nullptr, nullptr, levels.data());
    return levels;
  }

  // Analyses the whole blocks of `input` and returns the levels after the last one.
  SectorLevels analyse(const Audio& input) {
    std::vector<float> samples = interleave(input);
    const auto channels = static_cast<uint32_t>(input.size());
    for (size_t frame = 0; frame + frames(1) <= input[0].size(); frame += frames(1)) {
      analyse_block(&samples[frame * channels], channels);
    }
    return levels();
  }

  void analyse_block(float* interleaved, uint32_t channels) {
    std::array<void*, kRadarMaxChannels> starts{};
    for (uint32_t c = 0; c < channels; ++c) starts[c] = interleaved + c;
    const BufferDescriptor block{channels, channels, SampleFormat::kFloat32, starts.data()};
    ASSERT_EQ(radar_prepare(instance_, 1, block, radar_layout(channels)->format), kRadarAccepted);
    radar_process(instance_, scratch());
  }

 private:
  RadarInitInfo info_;
  CallerMemory memory_;
  CallerMemory scratch_;
  RadarInstance* instance_;
};

}  // namespace qel::test
