/*
 * Moves low frequencies from the chosen channels into one target channel, bin by bin. The setters
 * only store pending values and mark them dirty; the commit turns them into weights, which
 * bass_extract is then given to apply to each slot of the frame.
 */
#include "modules/dynamics/bass_extraction/bass_extraction.h"

#include <cmath>
#include <utility>

namespace qel {
namespace {

// `source` and `target` must not be the same bins: the second store would overwrite the first, and
// the bass would be lost.
void move_bass(Complex* source, Complex* target, const BassWeights& weights) {
  for (uint32_t bin = 0; bin < weights.size(); bin += kLanes) {
    const Complex4 full_range = load4(source + bin);
    const Complex4 bass = full_range * Vec4::load(&weights[bin]);
    store4(target + bin, load4(target + bin) + bass);
    store4(source + bin, full_range - bass);
  }
}

}  // namespace

bool bass_extraction_set_enable(BassExtractionParams& params, int32_t enable) {
  return mark_dirty(params.dirty, params.enable.set(enable != 0));
}

bool bass_extraction_set_cutoff_frequency(BassExtractionParams& params, int32_t hz) {
  // A negative value wraps to a huge unsigned one: -1 becomes 4294967295 and is clamped to 200,
  // while 30 becomes 45.
  const uint32_t cutoff_hz =
      std::clamp(static_cast<uint32_t>(hz), kMinBassExtractionCutoffHz, kMaxBassExtractionCutoffHz);
  return mark_dirty(params.dirty, store_if_changed(params.cutoff_hz, cutoff_hz));
}

void bass_extraction_commit(BassExtractionParams& params, const BandLayout& layout) {
  if (!std::exchange(params.dirty, false)) return;
  params.enable.commit();
  // While disabled, the old weights stay, and a new cutoff waits in `cutoff_hz` for a later
  // commit.
  if (params.enable.committed) params.weights = bass_extract_weights(params.cutoff_hz, layout);
}

BassWeights bass_extract_weights(uint32_t cutoff_hz, const BandLayout& layout) {
  const auto squared = [](uint32_t hz) { return static_cast<float>(hz * hz); };
  const float cutoff2 = squared(cutoff_hz);
  BassWeights weights;
  for (uint32_t bin = 0; bin < weights.size(); ++bin) {
    const float centre2 = squared(layout.bin_centres_hz[bin]);
    // Equals 1 / sqrt(1 + (centre / cutoff)^4): about 0.707 at the cutoff and 0.243 at twice the
    // cutoff. The cutoff must not be 0, or a centre of 0 would divide 0 by 0.
    weights[bin] = cutoff2 / std::sqrt(centre2 * centre2 + cutoff2 * cutoff2);
  }
  return weights;
}

void bass_extract(const FrameBuffer& frame, const BassWeights& weights, uint32_t source_mask,
                  uint32_t target) {
  for (uint32_t channel = 0; channel < frame.channels; ++channel) {
    if ((source_mask & channel_bit(channel)) == 0) continue;
    for (uint32_t slot = 0; slot < frame.slots; ++slot) {
      move_bass(frame.slot(channel, slot), frame.slot(target, slot), weights);
    }
  }
}

}  // namespace qel
