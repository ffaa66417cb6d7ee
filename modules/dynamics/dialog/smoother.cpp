/*
 * Moves each band's smoothed level towards its new power by a fraction that depends on the size of
 * the change. The process call takes the part of the change beyond the ripple and puts it through
 * a polynomial, one for falling and one for rising levels, to get that fraction. Init must run
 * first, since it picks both polynomials for the rate, and the levels carry over from call to
 * call.
 */
#include "modules/dynamics/dialog/smoother.h"

#include "engine/core/per_rate.h"

namespace qel {
namespace {

constexpr PerRate<DialogSmootherSpeed> kFalling = {{0.23892574f, -0.145227388f, 0.0111803403f},
                                                   {0.300527424f, -0.0436568335f, 0.038363032f},
                                                   {0.309448242f, 0.0f, 0.0500000007f}};
constexpr PerRate<DialogSmootherSpeed> kRising = {{0.936746776f, -0.715366423f, 0.252982199f},
                                                  {0.667506933f, -0.109164596f, 0.36886549f},
                                                  {0.608581543f, 0.0f, 0.400000006f}};

constexpr LogLevel kFloor = level_from_db(-120);
constexpr LogLevel kRipple = level_from_db(2);
constexpr LogLevel kMaxExcess = level_from_db(8);
constexpr LogLevel kFullSpeedChange = level_from_db(10);

// How far a change of `size` exceeds the ripple, up to kMaxExcess from a change of 10 dB on.
Vec4 excess_over_ripple(Vec4 size) {
  return select(size > kFullSpeedChange, kMaxExcess, max(size - kRipple, 0.0f));
}

// At the third rate, a rise of 10 dB or more has an excess of 8 dB, or 0.0615 at 130 dB per unit,
// and gives 0.4 + 0.6086 * 0.985^2 = 0.99. Within the ripple only the constant, 0.4, is left.
Vec4 coefficient(const DialogSmootherSpeed& speed, Vec4 excess) {
  return speed.constant + speed.linear * (4.0f * excess) +
         speed.quadratic * ((16.0f * excess) * (16.0f * excess));
}

}  // namespace

void dialog_smoother_init(DialogSmoother& smoother, uint32_t rate) {
  smoother = {kFalling[rate], kRising[rate], {}};
}

const GroupLevels& dialog_smoother_process(DialogSmoother& smoother, const BandPowers& powers,
                                           LogLevel level_offset) {
  for (uint32_t g = 0; g < powers.groups; ++g) {
    for (uint32_t b = 0; b < kMaxBands; b += kLanes) {
      const Vec4 level = Vec4::load(&smoother.levels[g][b]);
      // The floor applies before the subtraction, so however low the power, the level heads for
      // -120 dB at the lowest.
      const Vec4 change = max(Vec4::load(&powers[g][b]) + level_offset, kFloor) - level;
      const Vec4 excess = excess_over_ripple(abs(change));
      const Vec4 speed = select(change < 0.0f, coefficient(smoother.falling, excess),
                                coefficient(smoother.rising, excess));
      (level + speed * change).store(&smoother.levels[g][b]);
    }
  }
  return smoother.levels;
}

}  // namespace qel
