/*
 * Collects the user's equalizer settings as pending values and turns them into the committed curve
 * in one step. geq_init comes first, since geq_set_bands works with the layout and band map it
 * sets up; after a change, `dirty` stays set until geq_commit has converted the gains.
 */
#include "modules/dynamics/regulator/graphic_equalizer.h"

#include <algorithm>

namespace qel {
namespace {

constexpr int32_t kGainLimitSixteenths = 576;

}  // namespace

void geq_init(GeqParams& params, const BandLayout& layout) {
  params = {};
  params.layout = &layout;
  band_map_set_freqs(params.map, layout, kOctaveBandsHz.data(), kOctaveBandsHz.size());
}

bool geq_set_enable(GeqParams& params, int32_t enable) {
  return mark_dirty(params.dirty, params.enable.set(enable != 0));
}

bool geq_set_bands(GeqParams& params, uint32_t count, const uint32_t* frequencies_hz,
                   const int32_t* gains) {
  // Only adds to the flag, so a call that changes nothing keeps an earlier change waiting.
  params.dirty |=
      band_map_set_curve(params.map, *params.layout, params.pending_gains, count, frequencies_hz,
                         gains, kGainLimitSixteenths) == BandMapResult::kChanged;
  return params.dirty;
}

void geq_commit(GeqParams& params) {
  if (!params.dirty) return;
  params.enable.commit();
  std::ranges::transform(params.pending_gains, params.gains.begin(), level_from_sixteenths);
  params.dirty = false;
}

}  // namespace qel
