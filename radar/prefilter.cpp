/*
 * Filters up to four channels at once, one in each vector lane, through two second-order sections
 * in series and a final gain. The state is read at the start of a block and written back at its
 * end, so successive blocks join without a break.
 */
#include "radar/prefilter.h"

#include <algorithm>

namespace qel {
namespace {

// The gain brings the response to 1 at half the sample rate. At 48000 Hz the sections alone give
// 1.02436 and 1.01019 there, and their product times 0.96637 is 1.
constexpr RadarRateConfig kRateConfigs[] = {
    {44100, {{{{0.973957f, -0.94870514f}, {0.98881286f, -0.9784289f}}}, 0.9634524f}},
    {48000, {{{{0.97605217f, -0.95277345f}, {0.9897426f, -0.98016375f}}}, 0.96637154f}},
    {96000, {{{{0.98796666f, -0.9761026f}, {0.99493057f, -0.9900316f}}}, 0.9830424f}},
    {192000, {{{{0.9939683f, -0.98797923f}, {0.9974803f, -0.9950032f}}}, 0.991485f}},
};

Vec4 advance(RadarHighPassSection section, RadarPreFilterState::Section& s, Vec4 x) {
  const Vec4 y = x - 2.0f * s.x1 + s.x2 + 2.0f * section.c1 * s.y1 + section.c2 * s.y2;
  // The right side is built from the old state before it is assigned, so each value moves back by
  // one sample.
  s = {x, s.x1, y, s.y1};
  return y;
}

// The filter and the state are worked on as copies, which no store to a channel can alias.
void filter_group(const RadarPreFilter filter, RadarPreFilterState::Group& stored,
                  const std::array<float*, kLanes>& channels, uint32_t samples) {
  RadarPreFilterState::Group state = stored;
  for (uint32_t start = 0; start < samples; start += kLanes) {
    Vec4 tile[kLanes];
    for (uint32_t lane = 0; lane < kLanes; ++lane) tile[lane] = Vec4::load(channels[lane] + start);
    // Turns four samples of each channel into four instants across the channels, which the
    // recursion must take in order of time.
    transpose(tile[0], tile[1], tile[2], tile[3]);
    for (Vec4& instant : tile) {
      const Vec4 between = advance(filter.sections[0], state[0], instant);
      instant = advance(filter.sections[1], state[1], between) * filter.gain;
    }
    transpose(tile[0], tile[1], tile[2], tile[3]);
    // All lanes are loaded before any is stored, so a repeated channel is not filtered twice.
    for (uint32_t lane = 0; lane < kLanes; ++lane) tile[lane].store(channels[lane] + start);
  }
  stored = state;
}

}  // namespace

const RadarRateConfig* radar_rate_config(uint32_t sample_rate) {
  for (const RadarRateConfig& config : kRateConfigs) {
    if (config.sample_rate == sample_rate) return &config;
  }
  return nullptr;
}

void radar_prefilter(const RadarPreFilter& filter, RadarPreFilterState& state,
                     const PlanarBuffer& block) {
  for (uint32_t first = 0; first < block.channels; first += kLanes) {
    // Spare lanes repeat the last channel: they compute and store the same samples once more.
    std::array<float*, kLanes> channels;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
      // Seven channels make the groups 0 1 2 3 and 4 5 6 6.
      channels[lane] = block.data[std::min(first + lane, block.channels - 1)];
    }
    filter_group(filter, state.groups[first / kLanes], channels, block.samples);
  }
}

}  // namespace qel
