#include "tests/modules/spatial/classifier/plain_features.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <utility>

#include "modules/spatial/classifier/band_frame.h"
#include "modules/spatial/classifier/cepstrum_filters.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

using Table = std::vector<Values>;

Values part(const Values& v, size_t begin, size_t end) {
  return {v.begin() + begin, v.begin() + end};
}
double sum(const Values& v) { return std::accumulate(v.begin(), v.end(), 0.0); }
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }
double mean(const Values& v) { return ratio(sum(v), v.size()); }
double power(const Values& v) { return std::inner_product(v.begin(), v.end(), v.begin(), 0.0); }
double deviation(const Values& v) {
  return std::sqrt(std::max(0.0, power(v) / v.size() - mean(v) * mean(v)));
}
double distance(const Values& a, const Values& b) {
  double total = 0;
  for (size_t i = 0; i < a.size(); ++i) total += std::abs(a[i] - b[i]);
  return total;
}
void append(Values& to, const Values& more) { to.insert(to.end(), more.begin(), more.end()); }

Values means_then_deviations(const Table& series) {
  Values out;
  for (const Values& s : series) out.push_back(mean(s));
  for (const Values& s : series) out.push_back(deviation(s));
  return out;
}

bool is_peak(const Values& v, size_t i, double sign) {
  return sign * v[i] >= std::max(sign * v[i - 1], sign * v[i - 2]) &&
         sign * v[i] > std::max(sign * v[i + 1], sign * v[i + 2]);
}

Values onset_features(const Values& a, const Values& b) {
  Values onsets(32);
  for (size_t i = 0; i < 32; ++i) {
    for (const Values& v : {a, b}) {
      const double rise = (i < 31 ? v[i + 1] : 0) - (i > 0 ? v[i - 1] : 0);
      onsets[i] += ratio(0.5413411 * std::max(rise, 0.0), sum(a) + sum(b));
    }
  }
  Values correlation, peaks, maxima, minima;
  for (size_t lag = 0; lag < 25; ++lag) {
    const double product =
        std::inner_product(onsets.begin() + lag, onsets.end(), onsets.begin(), 0.0);
    correlation.push_back(ratio(product / (32 - lag), power(onsets) / 32) / 16);
  }
  for (size_t i = 2; i < 30; ++i) {
    if (is_peak(onsets, i, 1) && onsets[i] > mean(onsets)) peaks.push_back(onsets[i]);
  }
  for (size_t i = 2; i < 23; ++i) {
    if (is_peak(correlation, i, 1) && correlation[i] > 0.1 / 16) maxima.push_back(correlation[i]);
    if (is_peak(correlation, i, -1)) minima.push_back(correlation[i]);
  }
  std::sort(maxima.rbegin(), maxima.rend());
  std::sort(minima.begin(), minima.end());
  const double p = mean(part(maxima, 0, std::min<size_t>(maxima.size(), 2)));
  const double q = mean(part(minima, 0, std::min<size_t>(minima.size(), 2)));
  return {std::log1p(64 * mean(peaks)) / 64, peaks.size() / 32.0, p / 2,
          q != 0 && q < 1.0 / 8192 ? p : ratio(p, 8192 * q)};
}

double contrast(const Values& bins) {
  const auto [least, most] = std::minmax_element(bins.begin(), bins.end());
  Values loud, quiet;
  for (const double a : bins) {
    if (a >= 0.8 * *most + 0.2 * *least) loud.push_back(a);
    if (a <= 0.2 * *most + 0.8 * *least) quiet.push_back(a);
  }
  return std::log((mean(loud) + 1e-5) / (mean(quiet) + 1e-5)) / 32;
}

// The sums of the strongest region and of the next.
Values two_peaks(Values a) {
  Values sums(2);
  for (double& peak : sums) {
    const auto k = std::max_element(a.begin(), a.end()) - a.begin();
    for (auto b = std::max(k - 5, 0L); b < std::min(k + 5, 77L); ++b)
      peak += std::exchange(a[b], 0);
  }
  return sums;
}

class Window {
 public:
  Window(const Table& periods, KvRateIndex rate) : periods_(periods), rate_(rate) {}

  Values levels() const {
    const Values low = series([&](const Values& a) { return low_sum(a); });
    Table columns = {series([](const Values& a) { return std::log1p(sum(a)) / 64; }),
                     series([&](const Values& a) { return ratio(sum(a), 32 * mean_sum_); }),
                     series([&](const Values& a) { return ratio(low_sum(a), sum(a)); }),
                     series([&](const Values& a) { return std::log1p(low_sum(a)) / 64; })};
    for (const Values& shares :
         per_group([](auto&bins, auto&a) { return ratio(sum(bins), sum(a)); })) {
      columns.push_back(shares);
    }
    const Table sums =
        per_group([&](auto& bins, auto&) { return ratio(sum(bins), 32 * mean_sum_); });
    columns.insert(columns.end(), sums.begin(), sums.end());
    Values out = means_then_deviations(columns);

    Values steps = means_then_deviations(steps_between(sums, 1));
    for (size_t g = 0; g < 7; ++g) steps[g] *= 32;
    append(out, steps);
    const Table envelopes = per_group([](auto& bins, auto&) { return sum(bins); });
    append(out, onset_features(low, envelopes[6]));
    for (const Values& envelope : envelopes) {
      const auto spectrum = direct_dft({envelope.begin(), envelope.end()}, -1);
      for (size_t k = 1; k <= 16; ++k)
        out.push_back(ratio(std::abs(spectrum[k]), 2 * sum(envelope)));
    }
    return out;
  }

  Values group_shapes() const {
    Values out = means_then_deviations(per_group([](const Values& bins, const Values& a) {
      const size_t n = bins.size();
      return ratio(distance(part(bins, 1, n), part(bins, 0, n - 1)) / n, std::sqrt(power(a)));
    }));
    append(out, means_then_deviations(per_group([](auto& bins, auto&) { return contrast(bins); })));
    return out;
  }

  Values peak_residuals() const {
    const double unit = 32 * mean_sum_;
    Table columns = {
        series([&](const Values& a) { return ratio(sum(a) - two_peaks(a)[0], unit); }),
        series([&](const Values& a) { return ratio(sum(a) - sum(two_peaks(a)), unit); }),
        series([&](const Values& a) { return ratio(two_peaks(a)[1], unit); })};
    Values out = means_then_deviations(columns);
    out.resize(10);
    for (size_t m = 0; m < 2; ++m) {
      Values& x = columns[m];
      std::sort(x.begin(), x.end());
      out[6 + m] = mean(part(x, 30, 32));
      // The ratio carries the power of two that normalises the largest residual, in the scale in
      // which the mean level is normalised.
      int exponent = 0;
      std::frexp(x[31] * std::frexp(mean_sum_ / 128, &exponent), &exponent);
      out[8 + m] = std::ldexp(ratio(out[6 + m], mean(part(x, 0, 30))), std::max(-exponent, 0) - 15);
    }
    return out;
  }

  Values cepstral() const {
    Table columns;
    for (size_t c = 0; c < 8; ++c) {
      columns.push_back(series([&](const Values& a) { return cepstrum(a)[c]; }));
    }
    Values out = means_then_deviations(columns);
    append(out, means_then_deviations(steps_between(columns, 0.5)));
    append(out, means_then_deviations({changes([&](const Values& a, const Values& before) {
             const Values c = cepstrum(a), p = cepstrum(before);
             return ratio(distance(c, p), 8 * std::sqrt(power(c) + power(p)));
           })}));
    return out;
  }

  Values flux() const {
    return means_then_deviations(
        {changes([](auto& a, auto& p) { return ratio(distance(a, p), sum(a) + sum(p)); })});
  }

 private:
  using Measure2 = std::function<double(const Values&, const Values&)>;

  // Of each period and the one before it.
  Values changes(const Measure2& measure) const {
    const Values silence(77);
    Values out;
    for (auto p = std::ssize(periods_) - 32; p < std::ssize(periods_); ++p) {
      out.push_back(p < 0 ? 0 : measure(periods_[p], p > 0 ? periods_[p - 1] : silence));
    }
    return out;
  }
  Values series(const std::function<double(const Values&)>& measure) const {
    return changes([&](const Values& a, const Values&) { return measure(a); });
  }
  // Of each group's bins and the whole period.
  Table per_group(const Measure2& measure) const {
    const auto& edges = kKvGroupEdges[rate_];
    Table out;
    for (size_t g = 0; g < 8; ++g) {
      out.push_back(series([&](auto& a) { return measure(part(a, edges[g], edges[g + 1]), a); }));
    }
    return out;
  }
  static Table steps_between(const Table& columns, double scale) {
    Table steps(columns.size() - 1, Values(32));
    for (size_t c = 0; c < steps.size(); ++c) {
      for (size_t r = 0; r < 32; ++r) steps[c][r] = scale * (columns[c + 1][r] - columns[c][r]);
    }
    return steps;
  }

  double low_sum(const Values& a) const { return sum(part(a, 1, rate_ == kKv32000 ? 7 : 5)); }

  Values cepstrum(const Values& a) const {
    Values coefficients(8);
    for (size_t i = 0; i < 19 && sum(a) > 0; ++i) {
      const KvFilter& filter = kKvFilterBanks[rate_][i];
      const double level =
          std::inner_product(filter.weights.begin(), filter.weights.begin() + filter.bins,
                             a.begin() + filter.first_bin, 1e-5);
      for (size_t c = 1; c <= 8; ++c) {
        coefficients[c - 1] += std::log(level) / 64 * 2 * std::sqrt(2.0 / 19) *
                               std::cos(std::numbers::pi * c * (i + 0.5) / 19);
      }
    }
    return coefficients;
  }

  const Table& periods_;
  KvRateIndex rate_;
  double mean_sum_ = mean(series(sum));
};

}  // namespace

Values plain_features(const Table& periods, KvRateIndex rate) {
  const Window window(periods, rate);
  Values out = window.levels();
  for (const Values& area :
       {window.group_shapes(), window.peak_residuals(), window.cepstral(), window.flux()}) {
    append(out, area);
  }
  return out;
}

}  // namespace qel::test
