/*
 * Derives the filter's bin gains for three sample rates from a single table of amplitudes, and
 * picks one set by mode at run time. Each layout's bin centres are looked up among the 48000 Hz
 * centres, with interpolation, so the curve stays at the same frequencies at each rate. The setter
 * reduces the caller's number to a known mode, which the table function relies on.
 */
#include "modules/dynamics/process_optimizer/height_filter.h"

#include "blocks/constant_math.h"

namespace qel {
namespace {

// The full response, as amplitudes at the bin centres of 48000 Hz.
constexpr std::array<float, kBins> kResponse = {
    0.99710971f, 0.99710971f, 0.99843526f, 0.99843526f, 1.0002925f,  1.0010842f,  1.0015963f,
    1.0014508f,  1.0007648f,  0.99975181f, 0.99623466f, 0.99623466f, 0.99650902f, 0.99650902f,
    1.0054274f,  1.0136077f,  1.0134678f,  0.98435795f, 0.94499099f, 0.93031842f, 0.94338953f,
    0.90548432f, 0.84835774f, 0.82717562f, 0.87200916f, 0.94840515f, 1.0569581f,  1.2317958f,
    1.5091168f,  1.788372f,   1.9710333f,  1.981528f,   1.8344054f,  1.6320304f,  1.4783764f,
    1.3979187f,  1.3860462f,  1.2551533f,  1.0207759f,  0.92277694f, 0.8462888f,  0.69375771f,
    0.52094156f, 0.43217656f, 0.38993421f, 0.4175145f,  0.44974259f, 0.51935601f, 0.60950756f,
    0.69335395f, 0.77729636f, 0.83551157f, 0.8808229f,  0.92132425f, 0.9531877f,  0.94269085f,
    0.95392048f, 0.96553296f, 1.0522307f,  1.1108184f,  1.2721648f,  1.3947835f,  1.4980842f,
    1.5794691f,  1.6817863f,  1.712001f,   1.5024079f,  1.2053479f,  0.96078438f, 0.84305859f,
    0.84233868f, 0.83435774f, 0.84901565f, 0.8854f,     0.9739024f,  1.1922224f,  1.5896484f};

// Linear between those points, and level below the first.
constexpr double response_at(uint32_t hz) {
  const PerBin<uint32_t>& centres = kBandLayout48000.bin_centres_hz;
  // A bin centre above the last one here would run off the table; as the results are constexpr,
  // that would stop the build.
  uint32_t above = 0;
  while (centres[above] < hz) ++above;
  if (above == 0) return kResponse[0];
  // The centre before `above` is below hz, so the divisor is positive. The distance is 0 at the
  // upper centre, which returns its table value unchanged.
  const double distance =
      static_cast<double>(centres[above] - hz) / (centres[above] - centres[above - 1]);
  return kResponse[above] + distance * (kResponse[above - 1] - kResponse[above]);
}

constexpr HeightFilterTables sample_response(const BandLayout& layout) {
  HeightFilterTables tables{};
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    const double gain = response_at(layout.bin_centres_hz[bin]);
    tables.full[bin] = static_cast<float>(gain);
    // The square root of an amplitude halves its dB: the peak of 1.98, or 5.9 dB, becomes 1.41, or
    // 3 dB.
    tables.half[bin] = static_cast<float>(constant_sqrt(gain));
  }
  return tables;
}

}  // namespace

// A constexpr variable is normally private to its source file; the extern declaration in the
// header gives these external linkage.
constexpr HeightFilterTables kHeightFilter32000 = sample_response(kBandLayout32000);
constexpr HeightFilterTables kHeightFilter44100 = sample_response(kBandLayout44100);
constexpr HeightFilterTables kHeightFilter48000 = sample_response(kBandLayout48000);

bool height_filter_set_mode(HeightFilterParams& params, int32_t mode) {
  // A negative number turns into a huge unsigned one, so a single comparison rejects -1 as well as
  // 3.
  const auto requested = static_cast<HeightFilterMode>(mode);
  return params.mode.set(requested <= HeightFilterMode::kHalf ? requested : HeightFilterMode::kOff);
}

const PerBin<float>* height_filter_table(const HeightFilterTables& tables, HeightFilterMode mode) {
  if (mode == HeightFilterMode::kOff) return nullptr;
  return mode == HeightFilterMode::kHalf ? &tables.half : &tables.full;
}

}  // namespace qel
