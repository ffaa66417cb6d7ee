/*
 * Works out how far the front and surround groups must drop, band by band, to leave the dialog
 * clear. Each block first updates the running loudness of the boosted centre, the smoothed speech
 * value and the dominance. A ducked group then turns these and its own background loudness into
 * targets, and its gain moves one step at a time. Targets are updated whether or not dialog is
 * present; its presence decides only whether the gain follows them or returns to 0.
 */
#include "modules/dynamics/dialog/ducking.h"

#include "engine/core/per_rate.h"

namespace qel {

struct DialogGainTuning {
  // At 48000 Hz this is 0.7876923 / 8192 = 0.000096, or 0.05 dB once slew has multiplied it by 4.
  QuarterLevel slew_step;
  float loudness_pole;  // About 2.7 s.
  float target_pole;    // About 0.27 s.
  // How far below the dialog the other groups should lie: up to 20 dB, around 2 kHz.
  PerBand<QuarterLevel> margins;
};

namespace {

constexpr PerRate<DialogGainTuning> kTuning = {
    .at_32000 = {0.5251282f / 8192,
                 0.9970015f,
                 0.9701505f,
                 {0.00149230775f, 0.0021869177f,  0.00443666941f,  0.0123580657f, 0.0211161971f,
                  0.0279813912f,  0.032267075f,   0.0359102711f,   0.0370737612f, 0.0382743925f,
                  0.0380042829f,  0.0368589498f,  0.0345645547f,   0.0275187828f, 0.0185075197f,
                  0.0111980224f,  0.00421528006f, 0.000119500291f, 0.0f,          0.0f}},
    .at_44100 = {0.7236923f / 8192,
                 0.9978233f,
                 0.9782507f,
                 {0.00149230775f, 0.00304338336f, 0.00510084303f,  0.0114789475f, 0.0206493679f,
                  0.0273038298f,  0.0306266882f,  0.0334100537f,   0.0362865888f, 0.0376718678f,
                  0.0381951332f,  0.0370850638f,  0.0345876813f,   0.0263292063f, 0.0189718716f,
                  0.0120649021f,  0.00433463138f, 0.000312242861f, 0.0f,          0.0f}},
    .at_48000 = {0.7876923f / 8192,
                 0.998f,
                 0.98f,
                 {0.00149230775f, 0.00331806182f, 0.006134219f,  0.0136028351f, 0.0231844932f,
                  0.0286310073f,  0.0317741483f,  0.0347317196f, 0.0367828906f, 0.0380857326f,
                  0.0380042829f,  0.0365118906f,  0.0337261036f, 0.0260706153f, 0.0181859992f,
                  0.0117608551f,  0.00421528006f, 0.0f,          0.0f,          0.0f}}};

constexpr QuarterLevel kInitialLoudness = -0.11538462f;  // -60 dB, as tuned: a float step below.
constexpr QuarterLevel kLowestDialogLoudness = quarter_level_from_db(-80);
constexpr QuarterLevel kLowestBackgroundLoudness = quarter_level_from_db(-100);
// A background is left alone up to here, and ducked in full from 10 dB higher.
constexpr QuarterLevel kInaudibleBackground = quarter_level_from_db(-90);
// Over 10 dB, which is 0.01923 in quarter levels, this slope climbs from 0 to 1; a background at
// -85 dB gets 0.5.
constexpr float kAudibilitySlope = 52.0f;
constexpr LogLevel kAudibleDialog = level_from_db(-75);
constexpr float kLowestSlewSteps = -32768.0f;

void track_dialog(DialogGain& ducking, const DialogAnalysis& analysis, const BandLevels& boosts) {
  const float pole = ducking.tuning->loudness_pole;
  for (uint32_t b = 0; b < kMaxBands; ++b) {
    const QuarterLevel boosted = analysis.active[kCentreGroup][b] / 4.0f + boosts[b] / 4.0f;
    ducking.dialog_loudness[b] =
        one_pole(pole, ducking.dialog_loudness[b], std::max(boosted, kLowestDialogLoudness));
  }
  const float speech = analysis.speech[kCentreGroup];
  const float lead = std::clamp(speech - analysis.speech[kFrontGroup], 0.0f, 1.0f);
  ducking.smoothed_speech = one_pole(pole, ducking.smoothed_speech, speech);
  // With a lead of 1, dominance goes from 0 to about 0.51 in 14 blocks.
  ducking.dominance = 0.95f * ducking.dominance + 0.05f * lead;
}

// More than a quarter of the centre's bands are active and audible.
bool is_dialog_present(const DialogAnalysis& analysis) {
  uint32_t count = 0;
  for (uint32_t b = 0; b < analysis.bands; ++b) {
    const LogLevel needed = std::max(analysis.thresholds[kCentreGroup][b], kAudibleDialog);
    count += analysis.levels[kCentreGroup][b] > needed ? 1 : 0;
  }
  // This is a whole-number division: of 20 bands at least 6 must pass, of 18 at least 5.
  return count > analysis.bands / 4;
}

// Aims at the gain that puts the group its margin below the dialog, times `confidence`.
void update_targets(const DialogGain& ducking, DialogGain::Group& group, const BandLevels& levels,
                    const DialogAnalysis& analysis, float confidence) {
  const DialogGainTuning& tuning = *ducking.tuning;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    // The background is measured only while the centre is below its threshold in that band. During
    // words the held value stays, so that speech spilling into the group does not count as
    // background.
    const Mask4 between_words = Vec4::load(&analysis.thresholds[kCentreGroup][b]) >
                                Vec4::load(&analysis.levels[kCentreGroup][b]);
    const Vec4 held = Vec4::load(&group.background_loudness[b]);
    const Vec4 level = max(Vec4::load(&levels[b]) * 0.25f, kLowestBackgroundLoudness);
    const Vec4 background =
        select(between_words, one_pole<Vec4>(tuning.loudness_pole, held, level), held);
    background.store(&group.background_loudness[b]);

    const Vec4 audibility = kAudibilitySlope * (background - kInaudibleBackground);
    // Negative where the background is too loud. With dialog at -30 dB, a margin of 18 dB and a
    // background at -40 dB it is -8 dB, and the target moves towards that much ducking. Positive
    // room counts as 0 below, so a group is never raised.
    const Vec4 room =
        Vec4::load(&ducking.dialog_loudness[b]) - Vec4::load(&tuning.margins[b]) - background;
    // Confidence is at most 1, so an audibility above 1 has no further effect. If either is
    // negative the share is 0, and the target fades back to 0.
    const Vec4 share = max(min(confidence, audibility), 0.0f);
    const Vec4 target = Vec4::load(&group.targets[b]);
    const float pole = tuning.target_pole;
    (pole * target + (1.0f - pole) * share * min(room, 0.0f)).store(&group.targets[b]);
  }
}

// Takes one step towards the targets or, without dialog, towards 0.
BandLevels slew(const DialogGain& ducking, DialogGain::Group& group, bool dialog_present) {
  const Vec4 step = ducking.tuning->slew_step;
  BandLevels gains;
  for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
    const Vec4 steps = Vec4::load(&group.slew_steps[b]);
    // The position is stored as a count of whole steps, which a float holds exactly in this range,
    // so rounding errors cannot pile up over long glides.
    const Vec4 position = steps * step;
    const Vec4 target = Vec4::load(&group.targets[b]);
    const Vec4 above = position - target;
    // Within one step of the target the direction is 0: the stored count rests and the exact
    // target is used, so the gain does not jitter around it.
    const Vec4 direction =
        dialog_present ? select(above < -step, 1.0f, select(above > step, -1.0f, 0.0f)) : 1.0f;
    const Vec4 value = select(abs(direction) > 0.0f, position + direction * step, target);
    clamp(steps + direction, kLowestSlewSteps, 0.0f).store(&group.slew_steps[b]);
    (4.0f * ducking.factor * min(value, 0.0f)).store(&gains[b]);
  }
  return gains;
}

}  // namespace

void dialog_gain_init(DialogGain& ducking, uint32_t rate) {
  ducking = {};
  ducking.tuning = &kTuning[rate];
  // Loudness starts at -60 dB because a zero would stand for 0 dB, which the slow pole would take
  // seconds to leave.
  ducking.dialog_loudness.fill(kInitialLoudness);
  ducking.front.background_loudness.fill(kInitialLoudness);
  ducking.surround.background_loudness.fill(kInitialLoudness);
}

GroupLevels dialog_gain_process(DialogGain& ducking, const DialogAnalysis& analysis,
                                const BandLevels& centre_boosts) {
  track_dialog(ducking, analysis, centre_boosts);
  const bool present = is_dialog_present(analysis);
  // A smoothed speech value of 0 or more gives 1, -0.4 gives 0.6, and -1 or less leads to no
  // ducking.
  const float confidence = 1.0f + std::min(ducking.smoothed_speech, 0.0f);

  GroupLevels gains{};
  // The fronts may carry some of the dialog themselves; then the centre does not dominate.
  update_targets(ducking, ducking.front, analysis.levels[kFrontGroup], analysis,
                 std::min(confidence, ducking.dominance));
  gains[kFrontGroup] = slew(ducking, ducking.front, present);
  if (analysis.groups > kSurroundGroup) {
    update_targets(ducking, ducking.surround, analysis.levels[kSurroundGroup], analysis,
                   confidence);
    gains[kSurroundGroup] = slew(ducking, ducking.surround, present);
  }
  return gains;
}

}  // namespace qel
