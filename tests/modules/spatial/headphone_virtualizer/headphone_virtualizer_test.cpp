#include "modules/spatial/headphone_virtualizer/headphone_virtualizer.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

using Value = std::complex<double>;

Value widen(Complex value) { return {value.re, value.im}; }

struct EarFilters {
  Value near_ear;
  Value far_ear;
};

EarFilters ear_filters(const HeadphonePairTable& table, uint32_t bin) {
  const Value sum = widen(table[bin / kLanes].sum[bin % kLanes]);
  const Value difference = widen(table[bin / kLanes].difference[bin % kLanes]);
  return {sum + difference, sum - difference};
}

// One bin of the virtualizer as difference equations over its whole past.
class ReferenceBin {
 public:
  ReferenceBin(const HeadphoneVirtualizerConfig& config, uint32_t bin)
      : config_(config), bin_(bin) {}

  std::array<Value, 2> step(const FrameBuffer& frame, uint32_t slot) {
    const auto input = [&](uint32_t channel) { return widen(frame.slot(channel, slot)[bin_]); };
    Value left = std::sqrt(0.5) * input(kLfe) + double{(*config_.centre)[bin_]} * input(kCentre);
    Value right = left;
    Value send = std::pow(10.0, -4.0 / 20) * input(kCentre);
    for (uint32_t channel = 0, pair = 0; channel < frame.channels; channel += 2) {
      if (channel == kCentre) continue;
      const auto [near_ear, far_ear] = ear_filters(*config_.pairs[pair++], bin_);
      left += near_ear * input(channel) + far_ear * input(channel + 1);
      right += far_ear * input(channel) + near_ear * input(channel + 1);
      send += input(channel) + input(channel + 1);
    }
    feed_lines(diffuse(send));
    for (size_t i = 0; i < 4; ++i) {
      const Value tap = past(lines_[i], kTapSlots[i]);
      left += double{config_.room->left_gains[i][bin_]} * tap;
      right += double{config_.room->right_gains[i][bin_]} * tap;
    }
    ++now_;
    return {left, right};
  }

 private:
  static constexpr size_t kLineSlots[] = {17, 21, 26, 29};
  static constexpr size_t kTapSlots[] = {9, 13, 18, 21};
  static constexpr double kFeedback[4][4] = {{-0.15244, -0.905755, 0.016285, -0.395102},
                                             {-0.100363, 0.211055, 0.882218, -0.408748},
                                             {0.298118, -0.367428, 0.467714, 0.74657},
                                             {0.936918, -0.00785, -0.051669, -0.345621}};

  Value past(const std::vector<Value>& signal, size_t slots) const {
    return slots > now_ ? 0.0 : signal[now_ - slots];
  }

  Value diffuse(Value input) {
    stages_[0].push_back(input);
    for (size_t d = 1; d <= 3; ++d) {
      stages_[d].push_back(0.6 * stages_[d - 1].back() + past(stages_[d - 1], d) -
                           0.6 * past(stages_[d], d));
    }
    return stages_[3].back();
  }

  void feed_lines(Value input) {
    for (size_t i = 0; i < 4; ++i) {
      Value sum = 0.448 * input;
      for (size_t j = 0; j < 4; ++j) sum += kFeedback[i][j] * past(lines_[j], kLineSlots[j]);
      lines_[i].push_back(widen(config_.room->line_filters[i][bin_]) * sum);
    }
  }

  const HeadphoneVirtualizerConfig& config_;
  uint32_t bin_;
  size_t now_ = 0;
  std::array<std::vector<Value>, 4> stages_;
  std::array<std::vector<Value>, 4> lines_;
};

// The largest error over enough blocks for the longest line to go round three times.
double error_against_reference(HeadphoneVirtualizer& virtualizer,
                               const HeadphoneVirtualizerConfig& config, uint32_t channels) {
  std::vector<ReferenceBin> bins;
  for (uint32_t bin = 0; bin < kBins; ++bin) bins.emplace_back(config, bin);
  double error = 0.0;
  for (uint32_t block = 1; block <= 24; ++block) {
    TestFrame input(channels);
    TestFrame output(channels);
    input.fill_noise(0.5f, block);
    output.fill_noise(0.5f, block);
    headphone_virtualizer_process(virtualizer, config, output);
    EXPECT_EQ(output.channels, 2u);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
      for (uint32_t bin = 0; bin < kBins; ++bin) {
        const auto [left, right] = bins[bin].step(input, slot);
        const double off = std::abs(left - widen(output.slot(kLeft, slot)[bin])) +
                           std::abs(right - widen(output.slot(kRight, slot)[bin]));
        error = std::isnan(off) ? INFINITY : std::max(error, off);
      }
    }
  }
  return error;
}

// The same memory serves every layout, so each also shows that creation leaves no old echoes.
TEST(HeadphoneVirtualizer, FollowsItsDifferenceEquationsInEveryLayout) {
  const std::pair<const HeadphoneVirtualizerConfig&, uint32_t> kLayouts[] = {
      {kHeadphones51At48000, 6},
      {kHeadphones51At44100, 8},
      {kHeadphones71At32000, 8},
      {kHeadphones71At48000, 10}};
  CallerMemory memory(headphone_virtualizer_query_mem());
  for (const auto& [config, channels] : kLayouts) {
    HeadphoneVirtualizer& virtualizer = *headphone_virtualizer_create(memory.get());
    EXPECT_LT(error_against_reference(virtualizer, config, channels), 5e-6) << channels;
  }
}

TEST(HeadphoneTables, KeepTheirFixedValues) {
  const HeadphoneVirtualizerConfig& config = kHeadphones51At48000;
  EXPECT_EQ((*config.centre)[0], 0.7766255f);
  EXPECT_EQ((*config.centre)[1], 0.74221f);
  const HeadphonePairGroup& front = config.pairs[0]->front();
  EXPECT_LT(std::abs(widen(front.sum[0]) - Value(0.815213, -0.0709503)), 1e-7);
  EXPECT_LT(std::abs(widen(front.difference[0]) - Value(0.04336153, 0.0709503)), 1e-7);

  constexpr double kLosses[kRoomLines][2] = {
      {0.5214, 0.2733}, {0.4474, 0.2014}, {0.3694, 0.1375}, {0.3293, 0.1094}};
  for (uint32_t line = 0; line < kRoomLines; ++line) {
    EXPECT_NEAR(std::abs(widen(config.room->line_filters[line][0])), kLosses[line][0], 1e-6);
    EXPECT_NEAR(std::abs(widen(config.room->line_filters[line][72])), kLosses[line][1], 1e-6);
  }
}

constexpr const HeadphoneVirtualizerConfig* kAllConfigs[] = {
    &kHeadphones51At32000, &kHeadphones51At44100, &kHeadphones51At48000,
    &kHeadphones71At32000, &kHeadphones71At44100, &kHeadphones71At48000};

// Speakers that share a signal then add up at the near ear, with no comb filter between them.
TEST(HeadphoneTables, LeaveTheNearEarsPhaseAlone) {
  for (const HeadphoneVirtualizerConfig* config : kAllConfigs) {
    for (const HeadphonePairTable* table : config->pairs) {
      for (uint32_t bin = 0; table != nullptr && bin < kPaddedBins; ++bin) {
        const auto [near_ear, far_ear] = ear_filters(*table, bin);
        ASSERT_EQ(near_ear.imag(), 0.0) << bin;
        ASSERT_TRUE(bin < kBins ? near_ear.real() > 0.25 : near_ear == 0.0 && far_ear == 0.0)
            << bin;
      }
    }
  }
}

TEST(HeadphoneTables, LoseMoreInLongerLinesAndHigherBins) {
  for (const HeadphoneVirtualizerConfig* config : kAllConfigs) {
    const auto gain = [config](uint32_t line, uint32_t bin) {
      return std::abs(widen(config->room->line_filters[line][bin]));
    };
    for (uint32_t line = 0; line < kRoomLines; ++line) {
      for (uint32_t bin = 0; bin < kBins; ++bin) {
        ASSERT_LT(gain(line, bin), line == 0 ? 1.0 : gain(line - 1, bin)) << bin;
        ASSERT_LT(gain(line, bin + 1), gain(line, bin) + 1e-7) << bin;  // Some share a centre.
      }
    }
  }
}

}  // namespace
}  // namespace qel::test
