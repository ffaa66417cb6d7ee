/*
 * Turns band gains into bin gains and multiplies the frame by them. The band setter changes only
 * the pending curves and raises `dirty`; commit then spreads the curves over the bins, so apply
 * never meets a half-changed set. Apply does not look at the enable switch or the mode itself: a
 * null pointer is how the caller leaves out either part.
 */
#include "modules/dynamics/process_optimizer/process_optimizer.h"

#include <utility>

#include "blocks/vector.h"
#include "engine/core/buffers.h"

namespace qel {
namespace {

constexpr int32_t kMaxGain = 480;  // In 1/16 dB.
// Doublings of the amplitude per 2^15 sixteenths of a dB.
constexpr float kDoublingsPerQ15Gain = 340.16544f;

void update_amplitudes(OptimizerCurve& curve) {
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    // A gain of 480 becomes 480 / 32768 * 340.17 = 4.98 doublings, an amplitude of 31.6, which is
    // 30 dB.
    curve.amplitudes[b] = fast_exp2_scaled(q15_to_float(curve.gains[b]), kDoublingsPerQ15Gain);
  }
  curve.exponent = 0;
}

void flatten(ProcessOptimizerParams& params) {
  for (OptimizerCurve& curve : params.curves) {
    curve.gains.fill(0);
    update_amplitudes(curve);
  }
  params.dirty = true;
}

void update_bin_gains(ProcessOptimizerParams& params, const BandLayout& layout) {
  int common = 0;
  // One shared exponent keeps the channels in balance. Curves with exponents 2 and 0 would be
  // scaled by 1 and 1/4, with 2 left for the output stage.
  for (const OptimizerCurve& curve : params.curves) common = std::max(common, curve.exponent);
  for (uint32_t channel = 0; channel < kMaxChannels; ++channel) {
    const OptimizerCurve& curve = params.curves[channel];
    PerBin<float>& bins = params.bin_gains.channels[channel];
    bins = spread_bands_over_bins(layout, curve.amplitudes);
    vec_scale_pow2(bins.data(), curve.exponent - common, kPaddedBins);
  }
  params.bin_gains.common_exponent = common;
}

void equalize(const FrameBuffer& frame, uint32_t channel, const PerBin<float>& gains) {
  for (uint32_t slot = 0; slot < frame.slots; ++slot) {
    cvec_apply_gains(frame.slot(channel, slot), gains.data(), kBins);
  }
}

PerBin<float> product(PerBin<float> a, const PerBin<float>& b) {
  for (uint32_t bin = 0; bin < kPaddedBins; ++bin) a[bin] *= b[bin];
  return a;
}

}  // namespace

void process_optimizer_init(ProcessOptimizerParams& params, const BandLayout& layout) {
  params = {};
  flatten(params);
  update_bin_gains(params, layout);
}

bool process_optimizer_set_bands(ProcessOptimizerParams& params, const BandLayout& layout,
                                 uint32_t count, const uint32_t* frequencies_hz,
                                 const int32_t* gains) {
  // The frequencies go into the map before any gains, because the map is what assigns the gains to
  // the bands.
  if (gains == nullptr ||
      band_map_set_freqs(params.map, layout, frequencies_hz, count) == BandMapResult::kInvalid) {
    flatten(params);
    return true;
  }
  for (OptimizerCurve& curve : params.curves) {
    if (band_map_set_gains(params.map, curve.gains, gains, -kMaxGain, kMaxGain)) {
      update_amplitudes(curve);
      params.dirty = true;
    }
    gains += count;
  }
  // The flag may still be up from an earlier call that was not committed, so an unchanged list can
  // also return true.
  return params.dirty;
}

void process_optimizer_commit(ProcessOptimizerParams& params, const BandLayout& layout) {
  params.enable.commit();
  if (std::exchange(params.dirty, false)) update_bin_gains(params, layout);
}

LogLevel process_optimizer_apply(const FrameSet& frames, const PerBin<float>* height_table,
                                 uint32_t height_channels, const OptimizerBinGains* bin_gains) {
  const FrameBuffer& frame = frames.main;
  for (uint32_t channel = 0; channel < frame.channels; ++channel) {
    if (frames.is_silent(channel)) continue;
    // Written as a sum because a difference of unsigned numbers would wrap with more height
    // channels than channels. With ten channels and two for height, channels 8 and 9 qualify.
    const bool filtered = height_table != nullptr && channel + height_channels >= frame.channels;
    if (filtered && bin_gains != nullptr) {
      // Merging the two tables first means that the channel's slots are gone through only once.
      equalize(frame, channel, product(*height_table, bin_gains->channels[channel]));
    } else if (filtered) {
      equalize(frame, channel, *height_table);
    } else if (bin_gains != nullptr) {
      equalize(frame, channel, bin_gains->channels[channel]);
    }
  }
  if (bin_gains == nullptr) return 0.0f;
  return static_cast<float>(bin_gains->common_exponent) * kLevelPerDoubling;
}

}  // namespace qel
