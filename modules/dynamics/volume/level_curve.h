// The static curves of the leveler and the modeler.
#pragma once

#include <algorithm>
#include <cstdint>

#include "modules/dynamics/volume/loudness_scale.h"

namespace qel {

// The gain that answers a distance from the target loudness: 0 around the target, and on either
// side a quadratic knee that leads into a straight line.
struct LevelCurve {
  struct Side {
    Loudness knee_start;  // The end that is nearer to the target.
    Loudness knee_end;
    float curvature;
    float slope;  // -0.5 corrects half of the distance, -1 all of it.
    Loudness offset;

    constexpr Loudness knee(Loudness error) const {
      return (error - knee_start) * (curvature * (error - knee_start));
    }
    constexpr Loudness line(Loudness error) const { return slope * error + offset; }
  };

  Side loud;
  Side quiet;
  Loudness floor;  // What is quieter still gets no more gain.
};

// `error` is positive for what is too loud. Free of branches, so that loops over it vectorise.
constexpr Loudness volume_level_curve(Loudness error, const LevelCurve& curve) {
  const Loudness x = std::min(std::max(error, curve.floor), 1.0f);
  Loudness gain = curve.quiet.line(x);
  const auto above = [&](Loudness edge, Loudness value) { gain = x > edge ? value : gain; };
  above(curve.quiet.knee_end, curve.quiet.knee(x));
  above(curve.quiet.knee_start, 0.0f);
  above(curve.loud.knee_start, curve.loud.knee(x));
  above(curve.loud.knee_end, curve.loud.line(x));
  return gain;
}

// What one leveler amount means.
struct LevelerTuning {
  LevelCurve long_term;   // For the loudness of the last seconds.
  LevelCurve short_term;  // For the moment's. Its dead zone leaves ordinary dynamics alone.
};

inline constexpr int32_t kMaxLevelerAmount = 10;
const LevelerTuning& leveler_tuning(int32_t amount);  // 0..10

// The short-term curve, with a loud side that is like the long-term curve's at adaptation 0 and its
// own at 1: while the programme is new, no burst passes through the dead zone.
LevelCurve volume_leveler_row_adapt(const LevelCurve& long_term, const LevelCurve& short_term,
                                    float adaptation);

// The change of loudness that a volume setting stands for; -1 mutes.
Loudness volume_modeler_curve(LogLevel volume);

}  // namespace qel
