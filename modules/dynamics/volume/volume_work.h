// What the stages of the volume processor hand each other within one block.
//
// Most records have one entry for each channel group and, behind them at index `groups`, one for
// the programme as a whole. Stages work on all 20 bands so that their loops vectorise; at 32000 Hz
// the last one holds finite values that nothing takes into account.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/band_power.h"
#include "modules/dynamics/volume/band_math.h"
#include "modules/dynamics/volume/loudness_scale.h"

namespace qel {

// Band levels as the ear receives them.
struct LoudnessSet {
  uint32_t groups;
  uint32_t bands;
  PerVector<PerBand<LogLevel>> vectors;

  const PerBand<LogLevel>& overall() const { return vectors[groups]; }
};

// A loudness, or a gain on the loudness scale, for each band and for all bands together.
struct LoudnessItem {
  PerBand<Loudness> bands;
  Loudness total;
};

constexpr LoudnessItem uniform_loudness(Loudness bands, Loudness total) {
  return {all_bands(bands), total};
}

struct VolumeWork {
  uint32_t groups;
  uint32_t bands;
  PerVector<LoudnessItem> items;  // The present loudness.
  // What the leveler and TQA add to it, divided by 4.
  PerVector<PerBand<float>> gain_rows;
  // How much of a correction to the sum of the groups each group takes, 0..1.
  std::array<PerBand<float>, kMaxChannelGroups> group_weights;
};

struct GateResult {
  bool restart;  // Another programme begins, and what was learnt of the last one is void.
  bool onset;    // The first sound after a silence.
  // Rises from 0.01 to 1 in the first second of sound after a restart. Slow averages multiply their
  // memory by it, and so catch up quickly.
  float adaptation;

  bool starts_anew() const { return restart || onset; }
};

struct AnalysisResult {
  bool new_peak;     // The confidence rose in this block.
  float activity;    // 0..1: the spectrum has changed of late.
  float confidence;  // 0..1: that was a new sound in the foreground, so gains may move unnoticed.
};

struct ProgrammeState {
  GateResult gate;
  AnalysisResult signal;
  Loudness curve_gain;  // The correction of the long-term loudness.
};

}  // namespace qel
