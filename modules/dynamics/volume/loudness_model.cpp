/*
 * Tracks two averages of loudness for each group, the whole, and their bands. Each block first
 * yields a confidence, which decides whether its loudness enters the histogram. The histogram then
 * tells how usual the whole's long-term loudness still is, and from both come one memory for
 * rising values and one for falling values, shared by all the averages. The whole sits at index
 * `groups`, after the groups themselves, and its total alone sets the direction and the history.
 */
#include "modules/dynamics/volume/loudness_model.h"

#include <algorithm>

namespace qel {
namespace {

constexpr float kLeastConfidence = 0.1f;

struct History {
  float typicality;  // 0..1: how common the long-term loudness has been of late.
  float confidence;  // 0..1: how long there has been a history to tell.
};

// The memories for values that rise and that fall.
struct Memories {
  float up;
  float down;
};

void restart(VolumeLoudnessModel& model) {
  model.rise_weight = kInitialUnity;
  model.rising_blocks = 0;
  model.history_confidence = 0.0f;
  model.settled = kUnknownLoudness;
  level_histogram_reset(model.histogram);
}

// Any activity vouches for a rise, and one that lasts is believed in the end even without.
float track_confidence(VolumeLoudnessModel& model, const LoudnessModelTable& table, bool rising,
                       const AnalysisResult& signal) {
  if (!rising) {
    model.rise_weight = kNearUnity;
    model.rising_blocks = 0;
    return signal.confidence;
  }
  if (model.rising_blocks < table.rise_hold_blocks) {
    ++model.rising_blocks;
  } else {
    // The weight shrinks only once the hold has run out, and the first block that does not rise
    // restores both it and the count.
    model.rise_weight *= table.rise_decay;
  }
  // Early in a rise this is practically the activity alone. With the weight down to 0.5, an
  // activity of 0.2 gives 0.5 + 0.1 = 0.6.
  return (kNearUnity - model.rise_weight) + signal.activity * model.rise_weight;
}

History consult_history(VolumeLoudnessModel& model, const LoudnessModelTable& table,
                        Loudness long_term) {
  constexpr uint32_t kFewestEntries = 5;
  constexpr float kTypicalFraction = 0.075f;
  // Too few entries say nothing about what is typical, so nothing is hurried and the full time
  // applies. The stored confidence stays at 0 and starts to grow once there are five entries.
  if (level_histogram_count(model.histogram) < kFewestEntries) {
    model.history_confidence = 0.0f;
    return {kNearUnity, kNearUnity};
  }
  model.history_confidence = leaky_average(model.history_confidence, 1.0f, table.history_memory);
  const float fraction =
      std::min(level_histogram_fraction(model.histogram, long_term), kTypicalFraction);
  // The factor is 1 / 0.075: a share of 0.03 gives a typicality of 0.4, and 0.075 or more gives 1.
  return {std::min(13.333333f * fraction, kNearUnity), model.history_confidence};
}

// Only values that move the way the whole programme does are hurried.
Memories choose_memories(const LoudnessModelTable& table, bool rising, History history,
                         float confidence) {
  constexpr float kRiseHurryDoublings = 2.321928f;  // Up to 5 times as fast.
  constexpr float kFallHurryDoublings = 4.321928f;  // Up to 20 times.
  constexpr float kYoungHistoryTime = 0.1f;
  if (confidence < kLeastConfidence) return {kNearUnity, kNearUnity};

  // Runs from a tenth of the full time at confidence 0 to all of it at 1; a confidence of 0.5
  // gives 0.55. Since the time divides the exponent, a short one makes for a quick average.
  const float time = history.confidence + kYoungHistoryTime * (1.0f - history.confidence);
  const float hurried_time =
      time * fast_exp2_scaled(history.typicality - 1.0f,
                              rising ? kRiseHurryDoublings : kFallHurryDoublings);
  const auto memory = [&](float exponent, bool hurried) {
    return slowed_by_doubt(fast_exp2(exponent / (hurried ? hurried_time : time)), confidence);
  };
  return {memory(table.attack_exponent, rising), memory(table.release_exponent, !rising)};
}

inline void integrate(Loudness& long_term, Loudness& settled, Loudness present, Memories memories,
                      float adaptation) {
  const float memory = present > long_term ? memories.up : memories.down;
  // Even the longest memory leaks, and an hour of silence would turn that into 12 dB of boost.
  const Loudness averaged = leaky_average(long_term, present, memory);
  long_term = memory < kNearUnity ? averaged : long_term;
  // Whether it uses the rising or the falling memory depends on `long_term`, not on its own value.
  // An adaptation below 1 shortens that memory, so it can move even while `long_term` is held.
  settled = leaky_average(settled, present, memory * adaptation);
}

void volume_loudness_model_core(VolumeLoudnessModel& model, const VolumeWork& work,
                                Memories memories, float adaptation) {
  constexpr Memories kFrozen = {kNearUnity, kNearUnity};
  for (uint32_t v = 0; v <= work.groups; ++v) {
    const LoudnessItem present = work.items[v];
    LoudnessItem& long_term = model.long_term[v];
    LoudnessItem& settled = model.settled[v];
    // Background holds only the whole's long-term total. The groups and all bands go on with the
    // common memories, which stand still only for want of confidence.
    const bool background = v == work.groups && present.total <= kBackgroundLoudness;
    integrate(long_term.total, settled.total, present.total, background ? kFrozen : memories,
              adaptation);
    for (uint32_t b = 0; b < kMaxBands; ++b) {
      integrate(long_term.bands[b], settled.bands[b], present.bands[b], memories, adaptation);
    }
  }
}

}  // namespace

void volume_loudness_model(VolumeLoudnessModel& model, const LoudnessModelTable& table,
                           const GateResult& gate, const AnalysisResult& signal,
                           const VolumeWork& work) {
  if (gate.restart) restart(model);

  const Loudness present = work.items[work.groups].total;
  // Copied before the averages move, so that the direction, the confidence and the histogram
  // lookup all refer to the same value from before this block.
  const Loudness long_term = model.long_term[work.groups].total;
  const bool rising = present > long_term;
  const float confidence = track_confidence(model, table, rising, signal);
  if (present > kBackgroundLoudness && confidence > kLeastConfidence) {
    level_histogram_update(model.histogram, present, confidence, table.history_step);
  }
  const History history = consult_history(model, table, long_term);
  volume_loudness_model_core(model, work, choose_memories(table, rising, history, confidence),
                             gate.adaptation);
}

}  // namespace qel
