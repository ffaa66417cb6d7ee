/*
 * Holds the tuning of each leveler amount and the table that maps a volume setting to a change of
 * loudness. `side` precomputes the coefficients that `volume_level_curve` evaluates, and
 * `volume_leveler_row_adapt` derives them anew for a blend of two curves. `volume_modeler_curve`
 * interpolates its table and treats both ends separately.
 */
#include "modules/dynamics/volume/level_curve.h"

#include <array>

#include "modules/dynamics/volume/band_math.h"

namespace qel {
namespace {

// A knee that is narrower is a corner.
constexpr float kNarrowestKnee = 1e-8f;

// One side of a curve, from its knee's two ends and the slope beyond them.
constexpr LevelCurve::Side side(double start, double end, double slope) {
  const double width = end - start;
  // The width is negative on the quiet side, hence the test in both directions. A corner would
  // otherwise divide by a width at or near 0.
  const bool corner = width < kNarrowestKnee && width > -kNarrowestKnee;
  // Curvature and offset make knee and line meet at `knee_end` with the same value, slope * width
  // / 2, and the same slope. For a knee from 0 to 0.0138 and slope -0.5 both give -0.0035 there.
  return {.knee_start = static_cast<float>(start),
          .knee_end = static_cast<float>(end),
          .curvature = corner ? 0.0f : static_cast<float>(slope / (2.0 * width)),
          .slope = static_cast<float>(slope),
          .offset = static_cast<float>(-slope * (start + width / 2.0))};
}

struct LongTermShape {
  Loudness knee_end;  // On either side of the target.
  float slope;
};

struct ShortTermShape {
  Loudness loud_knee_end;
  Loudness loud_knee_start;
  float loud_slope;
  float quiet_slope;
};

// The long-term quiet side mirrors the loud one. The short-term quiet knee and floor are the
// long-term ones of amounts 0 to 7, moved down by 0.021865, the quiet half of the dead zone. At
// amount 0 either floor limits the gain to about 0.061.
constexpr LevelerTuning tuning(LongTermShape slow, ShortTermShape fast) {
  return {.long_term = {.loud = side(0.0, slow.knee_end, slow.slope),
                        .quiet = side(0.0, -slow.knee_end, slow.slope),
                        .floor = -0.12886591f},
          .short_term = {.loud = side(fast.loud_knee_start, fast.loud_knee_end, fast.loud_slope),
                         .quiet = side(-0.021865074f, -0.035693593f, fast.quiet_slope),
                         .floor = -0.15073098f}};
}

// The index is the leveler amount. Up to 7 only the slopes grow; from 8 on the long-term knee
// shrinks to a corner and the loud half of the dead zone closes, until it is gone at 10.
constexpr std::array<LevelerTuning, kMaxLevelerAmount + 1> kTunings = {
    tuning({0.013828519f, -0.5f}, {0.024556551f, 0.010728032f, -0.5f, -0.5f}),
    tuning({0.013828519f, -0.55714285f}, {0.024556551f, 0.010728032f, -0.55714285f, -0.55714285f}),
    tuning({0.013828519f, -0.61428571f}, {0.024556551f, 0.010728032f, -0.61428571f, -0.61428571f}),
    tuning({0.013828519f, -0.67142856f}, {0.024556551f, 0.010728032f, -0.67142856f, -0.67142856f}),
    tuning({0.013828519f, -0.72857141f}, {0.024556551f, 0.010728032f, -0.72857141f, -0.72857141f}),
    tuning({0.013828519f, -0.78571427f}, {0.024556551f, 0.010728032f, -0.78571427f, -0.78571427f}),
    tuning({0.013828519f, -0.84285718f}, {0.024556551f, 0.010728032f, -0.84285718f, -0.84285718f}),
    tuning({0.013828519f, -0.89999998f}, {0.024556551f, 0.010728032f, -0.89999998f, -0.89999998f}),
    tuning({0.0072991792f, -0.94999999f},
           {0.022192666f, 0.0083641475f, -0.89999998f, -0.89999998f}),
    tuning({1.8468918e-09f, -1.0f}, {0.019735025f, 0.0059065064f, -0.89999998f, -0.89999998f}),
    tuning({0.0f, -1.0f}, {0.013828519f, 0.0f, -1.0f, -0.89999998f}),
};

// The change of loudness that goes with volume settings from -102 to +30 dB, 6 dB apart.
constexpr std::array<Loudness, 23> kModelerGains = {
    -0.99673873f, -0.86277211f,  -0.73900408f,  -0.6256358f,   -0.52259231f,  -0.42948171f,
    -0.34764841f, -0.28150386f,  -0.23379432f,  -0.19671091f,  -0.1659641f,   -0.13858379f,
    -0.11342175f, -0.089463569f, -0.066371672f, -0.043890622f, -0.021815103f, 0.0f,
    0.02164912f,  0.043200545f,  0.06469018f,   0.086129948f,  0.10752115f};
// A level of 1 spans 130 dB, which holds 130 / 6 table steps.
constexpr float kModelerStepsPerLevel = 21.666666f;
constexpr auto kModelerVolumes = [] {
  std::array<LogLevel, kModelerGains.size()> volumes{};
  for (int i = 0; i < std::ssize(volumes); ++i)
    volumes[i] = static_cast<float>((6 * i - 102) / 130.0);
  return volumes;
}();

}  // namespace

const LevelerTuning& leveler_tuning(int32_t amount) { return kTunings[amount]; }

LevelCurve volume_leveler_row_adapt(const LevelCurve& long_term, const LevelCurve& short_term,
                                    float adaptation) {
  const LevelCurve::Side& from = long_term.loud;
  const LevelCurve::Side& to = short_term.loud;
  const auto blend = [&](float a, float b) { return (1.0f - adaptation) * a + adaptation * b; };
  // The knee keeps the short-term width at any adaptation; just its start and slope are blended.
  const float width = to.knee_end - to.knee_start;
  const float start = blend(from.knee_start, to.knee_start);
  // Blends the share of the error that stays uncorrected. Slopes of -1 and -0.9 leave 0 and 0.1,
  // so adaptation 0.5 gives 0.05 - 1 = -0.95.
  const float slope = blend(from.slope + 1.0f, to.slope + 1.0f) - 1.0f;

  float curvature = 0.0f;
  if (width >= kNarrowestKnee) {
    const auto [mantissa, exponent] = split_float(width);
    // This is slope / (2 * width), as in `side`. A width of 0.0138 is 0.885 * 2^-6, so the half
    // reciprocal 0.565 is scaled by 2^6 to 36.16.
    curvature = scale_pow2(slope * volume_half_reciprocal(mantissa), -exponent);
  }
  // The quiet side and the floor stay those of the short-term curve.
  LevelCurve curve = short_term;
  curve.loud = {start, start + width, curvature, slope, -slope * (start + width / 2.0f)};
  return curve;
}

Loudness volume_modeler_curve(LogLevel volume) {
  if (volume <= level_from_db(-108)) return -1.0f;
  if (volume >= level_from_db(36)) return 1.0f;

  // Above the table the last segment's slope carries on, and below it the first segment's.
  constexpr size_t kLast = kModelerVolumes.size() - 1;
  constexpr float kLastSlope = 0.021391198f;  // Per table step.
  if (volume >= kModelerVolumes[kLast]) {
    return kModelerGains[kLast] +
           kLastSlope * kModelerStepsPerLevel * (volume - kModelerVolumes[kLast]);
  }
  // Starting one below the last entry keeps i + 1 inside the table. The search ends at 0 for
  // volumes under -102 dB, where `position` turns negative and extends the first segment.
  size_t i = kLast - 1;
  while (i > 0 && volume < kModelerVolumes[i]) --i;
  const float position = kModelerStepsPerLevel * (volume - kModelerVolumes[i]);
  // At -9 dB i is 15 and the position 0.5, which gives -0.0329. At -105 dB the line would reach
  // -1.064; the clamp stops it just above -1, the value that mutes.
  return clamp_near_unity(kModelerGains[i] + position * (kModelerGains[i + 1] - kModelerGains[i]));
}

}  // namespace qel
