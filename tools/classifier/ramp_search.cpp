#include "tools/classifier/ramp_search.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "blocks/float_bits.h"

namespace qel {
namespace {

using Input = RampSearch::Input;
constexpr uint32_t kBins = RampSearch::kBins;

// A ramp spans at least this many bins. Sharp steps would fit the training's own recordings.
constexpr uint32_t kLeastSpan = 6;
// About how many examples each search looks at.
constexpr double kSampleSize = 30000;
// Added to a vote's curvature, so that no stump rests on a handful of examples.
constexpr double kCurvaturePrior = 30.0;

constexpr float kWidestRamp = 2.0f / (kLeastScale * pow2(17 - kMostShift));
constexpr float kNarrowestRamp = 2.0f / (kMostScale * pow2(17));

// Quantiles that lie closer together in the tails, where the rarer classes are told apart.
std::vector<float> edges_of(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  std::vector<float> edges;
  for (uint32_t i = 1; i < kBins; ++i) {
    const double t = static_cast<double>(i) / kBins;
    const double quantile = 0.25 * t + 0.75 * t * t * (3.0 - 2.0 * t);
    edges.push_back(values[static_cast<size_t>(quantile * static_cast<double>(values.size()))]);
  }
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

struct Ramp {
  uint16_t input = 0;
  float low = 0.0f;
  float high = kWidestRamp;
  bool rising = true;
  double merit = 0.0;
};

bool fits_format(float low, float high) {
  const float middle = 0.5f * (low + high);
  return high - low > kNarrowestRamp && high - low < kWidestRamp && middle > kLeastThreshold &&
         middle < kMostThreshold;
}

// Sums over the bins below an edge, of the descent and the curvature times powers of the value.
struct Moments {
  double d = 0.0, dx = 0.0, c = 0.0, cx = 0.0, cxx = 0.0;
};

VoteSums ramp_sums(const Moments& below, const Moments& up_to, const Moments& all, double low,
                   double high) {
  const double slope = 2.0 / (high - low);
  const double middle = 0.5 * (low + high);
  const double c = up_to.c - below.c;
  const double cx = up_to.cx - below.cx;
  const double inner_descent = slope * (up_to.dx - below.dx - middle * (up_to.d - below.d));
  const double inner_square = up_to.cxx - below.cxx - 2.0 * middle * cx + middle * middle * c;
  return {.descent = all.d - up_to.d - below.d + inner_descent,
          .mean = all.c - up_to.c - below.c + slope * (cx - middle * c),
          .curvature = all.c - c + slope * slope * inner_square};
}

void search_input(const Input& input, const Slope* histogram, Ramp& best) {
  std::array<Moments, kBins> below;
  Moments all;
  for (size_t bin = 0; bin < input.centres.size(); ++bin) {
    const double x = input.centres[bin];
    const auto [d, c] = histogram[bin];
    all = {all.d + d, all.dx + d * x, all.c + c, all.cx + c * x, all.cxx + c * x * x};
    below[bin] = all;
  }
  const VoteSums constant = {all.d, all.c, all.c};
  const size_t edges = input.edges.size();
  const size_t least_span = std::max<size_t>(1, kLeastSpan * edges / (kBins - 1));
  for (size_t from = 0; from < edges; ++from) {
    for (size_t to = from + least_span; to < edges; ++to) {
      const float low = input.edges[from];
      const float high = input.edges[to];
      if (!fits_format(low, high)) continue;
      const VoteSums sums = ramp_sums(below[from], below[to], all, low, high).centred(constant);
      const double merit = sums.descent * sums.descent / (sums.curvature + kCurvaturePrior);
      if (merit > best.merit) best = {input.index, low, high, sums.descent > 0.0, merit};
    }
  }
}

KvStump to_stump(const Ramp& ramp) {
  float scale = 2.0f / (ramp.high - ramp.low) * pow2(kMostShift - 17);
  uint16_t shift = kMostShift;
  for (; scale > kMostScale; scale *= 0.5f) --shift;
  return {ramp.input, shift, ramp.rising ? scale : -scale, 0.0f, 0.5f * (ramp.low + ramp.high)};
}

}  // namespace

RampSearch::RampSearch(const Columns& columns) {
  for (size_t index = 0; index < columns.size(); ++index) {
    if (columns[index].empty()) continue;
    inputs_.push_back({static_cast<uint16_t>(index), edges_of(columns[index]), {}});
  }
  bins_.resize(inputs_.size() * columns[inputs_.front().index].size());
  for (size_t i = 0; i < inputs_.size(); ++i) {
    Input& input = inputs_[i];
    const std::vector<float>& values = columns[input.index];
    std::array<double, kBins> sums{};
    std::array<double, kBins> counts{};
    for (size_t example = 0; example < values.size(); ++example) {
      const auto bin = std::upper_bound(input.edges.begin(), input.edges.end(), values[example]) -
                       input.edges.begin();
      bins_[example * inputs_.size() + i] = static_cast<uint8_t>(bin);
      // The outermost bins lie beyond every ramp, and their outliers would only cost precision.
      sums[bin] += std::clamp(values[example], input.edges.front(), input.edges.back());
      ++counts[bin];
    }
    for (size_t bin = 0; bin <= input.edges.size(); ++bin) {
      input.centres.push_back(static_cast<float>(sums[bin] / std::max(counts[bin], 1.0)));
    }
  }
}

// Examples that the model already gets right say little, so each is drawn with a chance that
// follows its descent, and counts for as many as it stands for.
std::vector<Slope> RampSearch::histograms(std::span<const Slope> slopes,
                                          std::mt19937& random) const {
  double total = 0.0;
  for (const Slope& slope : slopes) total += std::abs(slope.descent);
  const auto chance_per_descent = static_cast<float>(kSampleSize / total);

  std::vector<Slope> sums(inputs_.size() * kBins);
  float due = static_cast<float>(random()) * 0x1p-32f;
  for (size_t example = 0; example < slopes.size(); ++example) {
    const float chance = std::min(std::abs(slopes[example].descent) * chance_per_descent, 1.0f);
    due += chance;
    if (due <= 1.0f) continue;
    due -= 1.0f;
    const Slope drawn = {slopes[example].descent / chance, slopes[example].curvature / chance};
    Slope* histogram = sums.data();
    for (const uint8_t bin : std::span(bins_).subspan(example * inputs_.size(), inputs_.size())) {
      histogram[bin].descent += drawn.descent;
      histogram[bin].curvature += drawn.curvature;
      histogram += kBins;
    }
  }
  return sums;
}

KvStump RampSearch::best_stump(std::span<const Slope> slopes, std::mt19937& random) const {
  const std::vector<Slope> sums = histograms(slopes, random);
  Ramp best = {.input = inputs_.front().index};
  for (size_t i = 0; i < inputs_.size(); ++i) search_input(inputs_[i], &sums[i * kBins], best);
  return to_stump(best);
}

}  // namespace qel
