/*
 * Checks the hybrid filter bank, which splits three complex bands into 16 or 10 narrower ones,
 * against filters written out in double precision. The fixture holds one noise signal; input reads
 * it, analyse runs it through the code under test and filtered computes the expected value from
 * the same samples. Further tests send the analysis through the synthesis and expect the input
 * back six slots later, and check that unknown modes are refused.
 */
#include "blocks/hybrid_filter.h"

#include <gtest/gtest.h>

#include <numbers>

#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

using Exact = std::complex<double>;
using Subbands = std::array<Complex, kHybridSubbands>;

constexpr size_t kSlotCount = 40;

Exact exact(Complex value) { return {value.re, value.im}; }

class HybridFilter : public testing::Test {
 protected:
  Complex input(ptrdiff_t slot, size_t band) const {
    // Slots before the first read as zero, which matches a filter that starts with an empty
    // history.
    return slot < 0 ? Complex{} : as_complex(noise_.data())[3 * slot + band];
  }

  std::vector<Subbands> analyse(uint32_t flags) const {
    CallerMemory memory(hybrid_filter_analysis_query_mem());
    auto* analysis = hybrid_filter_analysis_init(flags, memory.get());
    // The filter state lives in memory local to this call, so each analysis starts afresh.
    std::vector<Subbands> slots(kSlotCount);
    for (size_t k = 0; k < kSlotCount; ++k)
      hybrid_filter_analysis_process(*analysis, slots[k].data(), as_complex(noise_.data()) + 3 * k);
    return slots;
  }

  // Output q of a band's split into `count`, by the defining sum.
  Exact filtered(ptrdiff_t slot, size_t band, int count, int q) const {
    // Thirteen symmetric taps, stored up to the centre: n = 0 and n = 12 both use entry 0, and n =
    // 6 uses the last one.
    constexpr double kEight[] = {0.0074608293, 0.02270421, 0.045468658, 0.07266114,
                                 0.098851085,  0.1179371,  0.125};
    constexpr double kFour[] = {-0.0030515192, -0.007948623, 0,   0.04318924,
                                0.12542449,    0.21227807,   0.25};
    const double* taps = count == 8 ? kEight : kFour;
    Exact sum;
    for (int n = 0; n <= 12; ++n) {
      const double tap = taps[std::min(n, 12 - n)];
      // The rotation moves the low-pass to the middle of output q, at (q + 0.5) / count of a turn
      // per slot. It is zero at n = 6, the centre tap, so the filter delays by six slots.
      sum += tap * exact(input(slot - n, band)) *
             std::polar(1.0, 2 * std::numbers::pi / count * (q + 0.5) * (n - 6));
    }
    return sum;
  }

  const Signal noise_ = white_noise(2 * 3 * kSlotCount, 1.0f);
};

TEST_F(HybridFilter, SortedOutputsAreTheModulatedFilters) {
  struct Source {
    size_t band;
    int q;
  };
  // Band and split output behind each sorted bin. Band 0 supplies eight outputs, bands 1 and 2
  // four each, which makes 16.
  constexpr Source kSources[] = {{0, 0}, {0, 7}, {0, 1}, {0, 6}, {0, 2}, {1, 1}, {0, 3}, {0, 4},
                                 {1, 2}, {0, 5}, {1, 3}, {2, 3}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
  const auto slots = analyse(kHybridMode16 | kHybridReorder);
  for (size_t k = 0; k < kSlotCount; ++k) {
    for (size_t bin = 0; bin < kHybridSubbands; ++bin) {
      const auto [band, q] = kSources[bin];
      const Exact y = filtered(k, band, band == 0 ? 8 : 4, q);
      // Outputs 6 and 7, which exist only in band 0, are expected as complex conjugates; they sit
      // in bins 1 and 3.
      ASSERT_LT(std::abs(exact(slots[k][bin]) - (q >= 6 ? std::conj(y) : y)), 1e-6)
          << "slot " << k << " bin " << bin;
    }
  }
}

TEST_F(HybridFilter, TenOutputsMergeTheEightBandSplitAndHalveTheOthers) {
  // The real half-band low-pass, by its odd taps; its centre tap is 0.5.
  constexpr double kOddTaps[] = {0.018994875, -0.072931394, 0.30596632};
  const auto halves = [&](ptrdiff_t slot, size_t band) {
    Exact odd;
    // The division maps the odd n of 1, 3 and 5 to entries 0, 1 and 2, and 7, 9 and 11 back down
    // to 0.
    for (int n = 1; n <= 11; n += 2)
      odd += kOddTaps[std::min(n, 12 - n) / 2] * exact(input(slot - n, band));
    const Exact centre = 0.5 * exact(input(slot - 6, band));
    // Changing the sign of the odd taps turns the low-pass into its mirrored high-pass. The two
    // add up to twice the centre term, which is the input six slots earlier.
    return std::array{centre + odd, centre - odd};
  };
  const auto slots = analyse(kHybridMode10 | kHybridReorder);
  for (size_t k = 0; k < kSlotCount; ++k) {
    const auto y = [&](int q) { return filtered(k, 0, 8, q); };
    const auto [low1, high1] = halves(k, 1);
    const auto [low2, high2] = halves(k, 2);
    // Unlike the 16-band mode, y(6) and y(7) are expected here without conjugation.
    const Exact expected[] = {y(0), y(1), y(2) + y(5), y(3) + y(4), y(6),
                              y(7), low1, high1,       low2,        high2};
    // Covers the ten bins of this mode; the rest of the slot's array is not examined.
    for (size_t bin = 0; bin < std::size(expected); ++bin) {
      ASSERT_LT(std::abs(exact(slots[k][bin]) - expected[bin]), 1e-6)
          << "slot " << k << " bin " << bin;
    }
  }
}

// The split can be undone by adding: over all q the rotations cancel except at n = 6, where eight
// times 0.125 or four times 0.25 gives 1. In the split by four they also line up at n = 2 and n =
// 10, where the tap is 0.
TEST_F(HybridFilter, AnalysisAndSynthesisAreADelayOfSixSlots) {
  for (const uint32_t flags : {kHybridMode10, kHybridMode10 | kHybridReorder, kHybridMode16,
                               kHybridMode16 | kHybridReorder}) {
    CallerMemory memory(hybrid_filter_synthesis_query_mem());
    const auto* synthesis = hybrid_filter_synthesis_init(flags, memory.get());
    auto slots = analyse(flags);
    for (ptrdiff_t k = 0; k < std::ssize(slots); ++k) {
      // Synthesis runs in place and leaves the three bands in the first three entries. For the
      // first six slots the expected value is zero.
      hybrid_filter_synthesis_process(*synthesis, slots[k].data(), slots[k].data());
      for (size_t band = 0; band < 3; ++band) {
        ASSERT_LT(std::abs(exact(slots[k][band] - input(k - 6, band))), 1e-6)
            << "flags " << flags << " slot " << k;
      }
    }
  }
}

TEST_F(HybridFilter, UnknownModesAreRefused) {
  CallerMemory memory(hybrid_filter_analysis_query_mem());
  EXPECT_EQ(hybrid_filter_analysis_init(2, memory.get()), nullptr);
  EXPECT_EQ(hybrid_filter_synthesis_init(3 | kHybridReorder, memory.get()), nullptr);
}

}  // namespace
}  // namespace qel::test
