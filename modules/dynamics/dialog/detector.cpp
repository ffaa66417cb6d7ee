/*
 * Crossfades the front group between its ducking gains and its boosts. Each call compares the
 * summed powers of centre and fronts, moves a stored weight one fixed step up or down, and mixes
 * the two sets of gains by it.
 */
#include "modules/dynamics/dialog/detector.h"

#include "engine/core/per_rate.h"

namespace qel {
namespace {

constexpr PerRate<float> kStep = {0.00665283203125f, 0.009185791015625f, 0.010009765625f};
constexpr float kSilentPower = 0.5905368f * 0x1p-29f;      // -89.6 dB
constexpr float kNegligibleRatio = 0.6762895f * 0x1p-19f;  // -58.9 dB

bool is_dialog_in_fronts(const DialogAnalysis& analysis) {
  float centre = 0.0f;
  float fronts = 0.0f;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    centre += analysis.linear[kCentreGroup][b];
    fronts += analysis.linear[kFrontGroup][b];
  }
  // Both tests are strict, so in full silence, where 0 < 0 fails, the weight moves back towards
  // ducking.
  return centre < kSilentPower && centre < kNegligibleRatio * fronts;
}

}  // namespace

void dialog_detector_init(DialogDetector& detector, uint32_t rate) {
  detector = {kStep[rate], 0.0f};
}

BandLevels dialog_detector_process(DialogDetector& detector, const DialogAnalysis& analysis,
                                   const BandLevels& boosts, const BandLevels& ducking) {
  const float step = is_dialog_in_fronts(analysis) ? detector.step : -detector.step;
  // At 48000 Hz a full fade takes 100 blocks, as 1 / 0.01001 is 99.9.
  const float weight = std::clamp(detector.weight + step, 0.0f, 1.0f);
  detector.weight = weight;

  BandLevels gains;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    gains[b] = weight * boosts[b] + (1.0f - weight) * ducking[b];
  }
  return gains;
}

}  // namespace qel
