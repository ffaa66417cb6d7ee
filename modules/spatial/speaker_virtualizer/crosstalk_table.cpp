#include "modules/spatial/speaker_virtualizer/crosstalk_table.h"

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

#include "blocks/constant_math.h"
#include "engine/core/band_layout.h"

namespace qel {
namespace {

// The two ears hear a narrow pair almost alike, and the inverse lives on their difference: single
// precision would lose most of its digits in the lowest bins.
using Precise = ComplexOf<double>;
using Response = std::array<Precise, kBins>;

// A sphere with a radius r of 9 cm, and sound at c = 343 m/s.
constexpr double kShadowHz = 476.3889;          // c / (8 r)
constexpr double kDelaySeconds = 0.0020991254;  // 8 r / c

// A delay's response at the bin centres. They all are multiples of one frequency, so one sine and
// one cosine serve, which matters because this runs on the real-time thread.
constexpr Response delay_response(double samples) {
  constexpr int64_t kTurn = int64_t{1} << 52;
  const auto angle = static_cast<int64_t>(-samples / kBinCentreScale * kTurn);
  const Precise step = {cos_turns(angle, kTurn), sin_turns(angle, kTurn)};

  Response response{};
  Precise phasor = {1.0, 0.0};
  uint32_t frequency = 0;
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    for (; frequency < bin_centre(bin); ++frequency) phasor = phasor * step;
    response[bin] = phasor;
  }
  return response;
}

constexpr Response kUnitDelay = delay_response(1.0);

// What the ear on a speaker's side and the other ear hear of it.
struct EarResponses {
  Response near_ear;
  Response far_ear;
};

// The head's shadow is a first-order shelf. Its pole and its gain are the same for both ears, and
// so drop out of the normalised matrix; only the zero is computed. The far ear also hears the sound
// later, by Woodworth's formula.
EarResponses speaker_virtualizer_angle_response(uint32_t degrees, uint32_t processing_rate) {
  const double nyquist_hz = 0.5 * processing_rate;
  const double radians = degrees * std::numbers::pi / 180.0;
  const double sine = sin_turns(degrees, 360);
  const double beta = kShadowHz / nyquist_hz;
  const auto shadow = [beta](double alpha, uint32_t bin) {
    return Precise{beta + alpha, 0.0} + (beta - alpha) * kUnitDelay[bin];
  };

  const Response delay = delay_response((radians + sine) / 4.0 * kDelaySeconds * nyquist_hz);
  EarResponses ears;
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    ears.near_ear[bin] = shadow((1.0 + sine) / 4.0, bin);
    ears.far_ear[bin] = shadow((1.0 - sine) / 4.0, bin) * delay[bin];
  }
  return ears;
}

Complex narrow(Precise value) {
  return {static_cast<float>(value.re), static_cast<float>(value.im)};
}

// One bin's filters: to the same side, and across.
std::pair<Complex, Complex> speaker_virtualizer_band_coeffs(const EarResponses& heard,
                                                            const EarResponses& real,
                                                            uint32_t bin) {
  const Precise near_ear = real.near_ear[bin];
  const Precise far_ear = real.far_ear[bin];
  // Never zero: off centre, the near ear is the louder one at every frequency. Only its phase is
  // kept, so the filters boost nothing however hard the crosstalk is to cancel.
  const Precise determinant = near_ear * near_ear - far_ear * far_ear;
  const Precise x =
      (near_ear * heard.near_ear[bin] - far_ear * heard.far_ear[bin]) * conj(determinant);
  const Precise y =
      (near_ear * heard.far_ear[bin] - far_ear * heard.near_ear[bin]) * conj(determinant);
  const double scale = 1.0 / std::sqrt(norm(x) + norm(y));
  return {narrow(x * scale), narrow(y * scale)};
}

}  // namespace

void speaker_virtualizer_table_build(SpeakerVirtualizerTable& table, uint32_t processing_rate,
                                     SpeakerAngles degrees) {
  const EarResponses heard = speaker_virtualizer_angle_response(degrees.heard, processing_rate);
  const EarResponses real = speaker_virtualizer_angle_response(degrees.physical, processing_rate);

  PerBin<Complex> same{};
  PerBin<Complex> cross{};
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    std::tie(same[bin], cross[bin]) = speaker_virtualizer_band_coeffs(heard, real, bin);
  }
  for (uint32_t bin = 0; bin < kPaddedBins; bin += kLanes) {
    table.groups[bin / kLanes] = {load4(&same[bin]), load4(&cross[bin])};
  }
}

}  // namespace qel
