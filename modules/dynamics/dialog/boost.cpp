#include "modules/dynamics/dialog/boost.h"

#include <numeric>

#include "engine/core/per_rate.h"
#include "modules/dynamics/dialog/boost_tables.h"

namespace qel {

struct DialogBoostTuning {
  LogLevel decay_step;    // 0.01 dB at 48000 Hz.
  LogLevel release_step;  // 0.1 dB at 48000 Hz.
  // An active band's boost is a weighted sum of its last and its wanted value.
  float old_weight;
  float new_weight;
  const DialogBoostCurves* curves;
};

namespace {

constexpr PerRate<DialogBoostTuning> kTuning = {
    {5.12820516e-05f, 0.000512820552f, 0.0894470215f, 0.910552979f, &kDialogBoost32000},
    {7.06730789e-05f, 0.00070673076f, 0.173461914f, 0.826538086f, &kDialogBoost44100},
    {7.69230755e-05f, 0.00076923077f, 0.200012207f, 0.799987793f, &kDialogBoost48000}};

constexpr float kMaxHoldBlocks = 100.0f;

// The most that a band aims for: 12 dB for steady sound, 20 dB for clear speech.
LogLevel boost_target(float speech) {
  constexpr LogLevel kPerSpeech = 0.030761719f;
  const float squared = speech * speech;
  const float weight = speech >= 0.0f ? speech : (squared * squared * speech + speech) / 2.0f;
  return level_from_db(16) + kPerSpeech * weight;
}

// 20 dB over a clean background, 10 dB over hiss.
LogLevel boost_limit(float shape_score) { return level_from_db(20) - 0.076934814f * shape_score; }

// Four neighbouring bands of one group.
struct Bands {
  Vec4 level;
  Vec4 threshold;
  Vec4 active_level;
};

// The curve is read at the active level, which is steady. The level itself takes over only where
// that would leave a sudden peak more than 6 dB above the curve.
Vec4 allowed_boost(const DialogBoost& boost, uint32_t first_band, const Bands& bands) {
  const DialogBoostCurves& curves = *boost.tuning->curves;
  const Vec4 slope = Vec4::load(&curves.slopes[boost.amount][first_band]);
  const Vec4 reference = Vec4::load(&curves.references[boost.amount][first_band]);
  return min((bands.level - reference) * slope + level_from_db(6),
             (bands.active_level - reference) * slope);
}

// A boost that is smaller than the step stays.
Vec4 step_down(Vec4 boost, Vec4 step) { return select(boost > step, boost - step, boost); }

// A loud background has risen well above the speech that the boost was meant for.
Mask4 is_drowned(const Bands& bands) {
  return (bands.threshold >= bands.active_level + level_from_db(10)) &
         (bands.level >= level_from_db(-50));
}

void update_boosts(DialogBoost& boost, uint32_t g, const DialogAnalysis& analysis) {
  const DialogBoostTuning& tuning = *boost.tuning;
  DialogBoost::Group& group = boost.groups[g];
  const LogLevel target = boost_target(analysis.speech[g]);
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    const Bands bands = {Vec4::load(&analysis.levels[g][b]), Vec4::load(&analysis.thresholds[g][b]),
                         Vec4::load(&analysis.active[g][b])};
    const Mask4 inactive = bands.level < bands.threshold;
    const Vec4 hold =
        clamp(Vec4::load(&group.holds[b]) + select(inactive, -1.0f, 1.0f), 1.0f, kMaxHoldBlocks);
    hold.store(&group.holds[b]);

    const Vec4 last = Vec4::load(&group.boosts[b]);
    const Vec4 wanted = min(target, allowed_boost(boost, b, bands));
    const Vec4 followed = max(tuning.old_weight * last + tuning.new_weight * wanted, 0.0f);
    const Vec4 decayed = step_down(last, (kMaxHoldBlocks + 1.0f - hold) * tuning.decay_step);
    const Vec4 next = select(inactive, decayed, followed);
    select(is_drowned(bands), step_down(next, tuning.release_step), next).store(&group.boosts[b]);
  }
}

uint32_t count_active_bands(const DialogAnalysis& analysis, uint32_t g) {
  uint32_t count = 0;
  for (uint32_t b = 0; b < analysis.bands; ++b) {
    count += analysis.levels[g][b] >= analysis.thresholds[g][b] ? 1 : 0;
  }
  return count;
}

// Blends each band with the mean of the bands around it, the more so the fewer are active, so that
// a lone boosted band does not whistle. It runs upwards in place: lower bands count as smoothed.
void smooth_across_bands(BandLevels& boosts, uint32_t bands, uint32_t active_bands) {
  constexpr uint32_t kReach = 4;
  // 0.5 over the size of the window, for 5 to 9 bands.
  constexpr std::array<float, kReach + 1> kWindowWeights = {0.100006104f, 0.0833435059f,
                                                            0.0714416504f, 0.0625f, 0.0555419922f};
  const float own_weight = static_cast<float>(active_bands) * (0.5f / static_cast<float>(bands));
  const float total_weight = 0.5f + own_weight;

  LogLevel window = std::accumulate(&boosts[0], &boosts[kReach + 1], 0.0f);
  for (uint32_t b = 0; b < bands; ++b) {
    const float window_weight = kWindowWeights[std::min({b, bands - 1 - b, kReach})];
    const LogLevel smoothed = (own_weight * boosts[b] + window_weight * window) / total_weight;
    const LogLevel entering = b + kReach + 1 < bands ? boosts[b + kReach + 1] : 0.0f;
    const LogLevel leaving = b >= kReach ? boosts[b - kReach] : 0.0f;
    window = (window + (entering - leaving - boosts[b])) + smoothed;
    boosts[b] = smoothed;
  }
}

}  // namespace

void dialog_boost_init(DialogBoost& boost, uint32_t rate) { boost = {&kTuning[rate], 0, {}}; }

PerDialogGroup<BandLevels> dialog_boost_process(DialogBoost& boost,
                                                const DialogAnalysis& analysis) {
  const LogLevel limit = boost_limit(analysis.shape_score);
  PerDialogGroup<BandLevels> gains{};
  for (uint32_t g = 0; g < analysis.dialog_groups(); ++g) {
    update_boosts(boost, g, analysis);
    for (uint32_t b = 0; b < analysis.bands; ++b) {
      gains[g][b] = std::min(boost.groups[g].boosts[b], limit);
    }
    smooth_across_bands(gains[g], analysis.bands, count_active_bands(analysis, g));
  }
  return gains;
}

}  // namespace qel
