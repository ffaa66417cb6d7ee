// The decoder's behaviour in time, on frames.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "modules/spatial/surround_decoder/decorrelator.h"
#include "modules/spatial/surround_decoder/surround_decoder.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

// Upmixes stereo to 5.1.
struct Decoder {
  CallerMemory memory{surround_decoder_query_mem()};
  CallerMemory scratch{surround_decoder_query_scratch()};
  // The state lives in the memory above, which therefore has to be declared first.
  SurroundDecoder& state = *surround_decoder_create(memory.get());
  TestFrame frame{2};
  bool virtualized = false;
  uint32_t seed = 0;

  void process() {
    // The configuration stays the one for plain speakers even when `virtualized` is set; the flag
    // reaches the decoder through its own argument alone.
    surround_decoder_process(state, frame, upmix_config_lookup(3, 2, false, false),
                             kBandLayout48000, kDecoderRateTuning48000, virtualized, scratch.get());
  }

  void play_noise(float peak, int blocks) {
    for (int block = 0; block < blocks; ++block) {
      // The upmix leaves its output layout in the frame, so the stereo count is restored before
      // new noise goes in.
      frame.channels = 2;
      // A new seed per block keeps successive blocks from repeating the same noise.
      frame.fill_noise(peak, ++seed);
      process();
    }
  }

  void play_constant(Complex left, Complex right) {
    // Twenty blocks are 80 slots, well beyond the longest decorrelation delay of 31, so old input
    // has left the delay lines by the end.
    for (int block = 0; block < 20; ++block) {
      frame.fill(kLeft, left);
      frame.fill(kRight, right);
      process();
    }
  }

  double surround_over_front_db() const {
    return 10 * std::log10(frame.energy(kLeftSurround) / frame.energy(kLeft));
  }
};

TEST(SurroundDecoder, GivesTheCentresBassToTheFrontsUnlessVirtualized) {
  Decoder decoder;
  decoder.play_constant({1, 0}, {1, 0});
  const auto share = [&](uint32_t channel, uint32_t bin) {
    // The fraction of the whole output power: two inputs of amplitude 1, raised by 1 dB, which is
    // a factor of 1.1220185.
    return norm(decoder.frame.slot(channel, 0)[bin]) / (2 * 1.1220185 * 1.1220185);
  };
  // The centre gets nothing in bin 1, half in bins 2 and 3, and everything from bin 4 on. At one
  // half, each front keeps a quarter.
  for (const auto& [bin, centre] : {std::pair{1, 0.0}, {2, 0.5}, {3, 0.5}, {4, 1.0}, {76, 1.0}}) {
    EXPECT_NEAR(share(kCentre, bin), centre, 1e-4) << bin;
    EXPECT_NEAR(share(kLeft, bin), (1 - centre) / 2, 1e-4) << bin;
    EXPECT_NEAR(share(kRight, bin), (1 - centre) / 2, 1e-4) << bin;
  }
  decoder.virtualized = true;
  decoder.play_constant({1, 0}, {1, 0});
  EXPECT_NEAR(share(kCentre, 0), 1, 1e-4);
}

TEST(SurroundDecoder, PutsOppositePhaseIntoBothSurroundsInPhase) {
  Decoder decoder;
  decoder.play_constant({1, 0}, {-1, 0});
  for (const uint32_t channel : {kLeftSurround, kRightSurround}) {
    // Bin 30 lies well above the bass bins that the centre shares with the fronts.
    const Complex value = decoder.frame.slot(channel, 3)[30];
    EXPECT_NEAR(value.re, 0, 1e-4);
    // Inputs of 1 and -1 turn the two gains into their difference, 0.0917, which times 8 and 1.122
    // gives about 0.823. The quarter turn moves it into the imaginary part.
    EXPECT_NEAR(value.im, 1.1220185 * 8 * (0.21098723 - 0.11925208), 1e-4);
  }
}

// A single source leaves no ambience: all of it is steered, each output getting 8 times its gains
// applied to the two inputs, and the sides turned by a quarter. Half-way between two speakers both
// get 0.54 of the amplitude, which is 2.3 dB less power than at either speaker.
TEST(SurroundDecoder, PansASourceByItsRegionsGainsAlone) {
  constexpr float kHalfwayCos = 0.9238795f;  // Of pi / 8.
  constexpr float kHalfwaySin = 0.38268343f;
  constexpr struct {
    Complex left, right;
    std::array<Complex, 6> expected;  // L, R, centre, LFE, Ls, Rs.
  } kCases[] = {
      {{kHalfwayCos, 0}, {kHalfwaySin, 0}, {{{0.60723f, 0}, {}, {0.60723f, 0}, {}, {}, {}}}},
      {{0.4f, 0}, {0.9f, 0}, {{{}, {0.56101f, 0}, {0.63471f, 0}, {}, {}, {}}}},
      {{-0.5f, 0}, {1, 0}, {{{}, {0.12945f, 0}, {}, {}, {}, {0, -1.14014f}}}},
      {{1, 0}, {-0.5f, 0}, {{{0.12945f, 0}, {}, {}, {}, {0, 1.14014f}, {}}}},
  };
  for (const auto& c : kCases) {
    // A new decoder for each case, so that no smoothed direction from the last one bends the
    // result.
    Decoder decoder;
    decoder.play_constant(c.left, c.right);
    for (uint32_t channel = 0; channel < c.expected.size(); ++channel) {
      const Complex value = decoder.frame.slot(channel, 3)[30];
      EXPECT_NEAR(value.re, c.expected[channel].re, 1e-4) << c.left.re << ", channel " << channel;
      EXPECT_NEAR(value.im, c.expected[channel].im, 1e-4) << c.left.re << ", channel " << channel;
    }
  }
}

TEST(SurroundDecoder, KeepsAnOnsetInFrontAndThenOpensUp) {
  Decoder decoder;
  decoder.virtualized = true;  // No delayed sound blurs the picture.
  decoder.play_noise(0.01f, 400);
  EXPECT_GT(decoder.surround_over_front_db(), -3);
  // Four times the amplitude is a jump of 12 dB. The ratio measured does not depend on the level
  // itself, so a change shows that the sound was distributed differently.
  decoder.play_noise(0.04f, 1);
  EXPECT_LT(decoder.surround_over_front_db(), -6);
  decoder.play_noise(0.04f, 400);
  EXPECT_GT(decoder.surround_over_front_db(), -3);
}

TEST(SurroundDecoder, RingsForEightBlocksAndNotAtAllAfterARestart) {
  Decoder decoder;
  const auto tail_blocks = [&] {
    int blocks = 0;
    // The limit ends the loop even if the tail should not.
    for (; blocks < 20; ++blocks) {
      decoder.play_noise(0, 1);
      // An exact comparison works because the delayed sound ends outright instead of fading.
      if (decoder.frame.energy(kLeftSurround) == 0) break;
    }
    return blocks;
  };
  decoder.play_noise(1, 10);
  // The last loud slot comes out 31 slots later, as slot 30 of the silence, which is in its eighth
  // block of four.
  EXPECT_EQ(tail_blocks(), 8);

  decoder.play_noise(1, 10);
  surround_decoder_reset(decoder.state);
  EXPECT_EQ(tail_blocks(), 0);

  decoder.play_noise(1, 10);
  decoder.virtualized = true;
  // One block without the delayed sound is enough to drop what was stored before, and its own
  // noise must not turn up later either.
  decoder.play_noise(1, 1);
  decoder.virtualized = false;
  EXPECT_EQ(tail_blocks(), 0);
}

TEST(SurroundDecoder, LeavesTheFrameAloneWithoutAConfiguration) {
  Decoder decoder;
  decoder.frame.fill_noise(1);
  const double before = decoder.frame.energy(kLeft);
  surround_decoder_process(decoder.state, decoder.frame, nullptr, kBandLayout48000,
                           kDecoderRateTuning48000, false, decoder.scratch.get());
  EXPECT_EQ(decoder.frame.channels, 2u);
  EXPECT_EQ(decoder.frame.energy(kLeft), before);
}

// The residuals count the slots, the left one in its real and the right one in its imaginary part.
// So every output sample shows how old its two terms are.
TEST(Decorrelator, DelaysEveryBinByItsThreeDelays) {
  // Each key is the first bin of a range that runs up to the next key. Bin 3, for example, uses
  // the entry of bin 2.
  const std::map<uint32_t, std::array<float, 3>> kDelaysFromBin = {
      {0, {23, 29, 31}},  {2, {31, 23, 29}},  {4, {29, 31, 23}},  {5, {23, 29, 31}},
      {7, {31, 23, 29}},  {10, {13, 17, 19}}, {12, {19, 13, 17}}, {14, {17, 19, 13}},
      {15, {13, 17, 19}}, {16, {19, 13, 17}}, {17, {17, 19, 13}}, {19, {5, 11, 7}},
      {31, {1, 7, 5}},    {41, {1, 2, 3}}};
  Decorrelator decorrelator{};
  SlotLanesPair in;
  DecorrelatedLanes out;
  // Eleven blocks make 44 slots, more than the longest delay, so the zeros of the empty delay
  // lines have passed.
  for (float slot = 0; slot <= 40; slot += kSlots) {
    for (uint32_t bin = 0; bin < kBins; ++bin) {
      // A step of 100 per bin exceeds the largest slot count of 43, so a sample taken from a wrong
      // bin would show too. These whole numbers are exact in a float, which allows the comparison
      // with 0 below.
      const Vec4 stamps = Vec4(0, 1, 2, 3) + (slot + 100.0f * bin);
      in[0][bin] = {stamps, 0.0f};
      in[1][bin] = {0.0f, stamps};
    }
    surround_decoder_decorrelate(decorrelator, in, out);
  }
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    const auto [a, b, c] = std::prev(kDelaysFromBin.upper_bound(bin))->second;
    // Across the three outputs, each input meets all three delays once, and within an output the
    // two inputs have different delays.
    const Complex ages[] = {{a, b}, {c, a}, {b, c}};
    for (uint32_t d = 0; d < 3; ++d) {
      // The input still holds the last block. In bin 0 its final slot is 43, so the first output
      // must hold 43 - 23 = 20 and 43 - 29 = 14.
      const Complex4 error =
          Complex4{in[0][bin].re, in[1][bin].im} - broadcast(ages[d]) - out[d][bin];
      EXPECT_EQ(largest_lane(norm(error)), 0) << "bin " << bin << ", output " << d;
    }
  }
}

}  // namespace
}  // namespace qel::test
