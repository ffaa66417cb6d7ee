#include "modules/dynamics/virtual_bass/virtual_bass_synthesis.h"

#include <algorithm>

#include "blocks/constant_math.h"
#include "blocks/fft.h"
#include "blocks/hybrid_filter.h"
#include "engine/core/frame.h"

namespace qel {
namespace {

// A QMF band is 16 bins of the harmonics wide, and takes eight more on either side.
constexpr uint32_t kBandBins = 16;
constexpr uint32_t kSkirtBins = 8;
constexpr uint32_t kGrainFftSize = kBandBins + 2 * kSkirtBins;
constexpr uint32_t kUsedPositiveBins = 2 * kBandBins + kSkirtBins;
constexpr uint32_t kFirstMirroredBin = kBassSpectrumBins - kSkirtBins;

constexpr std::array<float, 8> kGrainWindow = {0.0480161756f,  0.510715246f,  0.866121709f,
                                               0.850693226f,   0.50053972f,   0.118603729f,
                                               -0.0334597118f, 0.00121333427f};

// A delay of 2.5 slots, for bins -8..39, which brings the grain under its window.
constexpr auto kGrainDelay = [] {
  std::array<Complex, kSkirtBins + kUsedPositiveBins> factors{};
  for (uint32_t i = 0; i < factors.size(); ++i) {
    factors[i] = phasor_turns(-5 * (int64_t{i} - kSkirtBins), 2 * kGrainFftSize);
  }
  return factors;
}();

// How one QMF band is cut from the harmonics' spectrum, which it folds into 32 bins.
struct QmfBandCut {
  uint32_t head_bin;                       // Where the first eight come from,
  uint32_t tail_bin;                       // and the last eight.
  std::array<float, kBandBins> crossfade;  // The band's share of bins 8..23, which lie between.
  Complex rotation;                        // Into the phase of the band.
};

constexpr std::array<QmfBandCut, 2> kBandCuts = {{
    {0,
     kFirstMirroredBin,
     {0.999710321f, 1.0f, 0.998943508f, 0.992486894f, 0.975257099f, 0.941483021f, 0.886433065f,
      0.807783067f, 0.706702232f, 0.58832252f, 0.461315095f, 0.336490065f, 0.224645346f,
      0.134190097f, 0.0692186579f, 0.0285360217f},
     {-kSqrtHalf, kSqrtHalf}},
    {32,
     24,
     {0.00634680968f, 0.0290078036f, 0.0698416084f, 0.134841144f, 0.225184545f, 0.336853236f,
      0.461511195f, 0.588400424f, 0.706702113f, 0.807679772f, 0.886066139f, 0.94046706f,
      0.972879648f, 0.987598121f, 0.989831626f, 0.984306633f},
     {kSqrtHalf, -kSqrtHalf}},
}};

// A sub-subband is mixed in when the mix range includes its `low` and `high` index.
struct MixRoute {
  uint32_t output;  // Of the band's split.
  uint32_t low;
  uint32_t high;
  bool mirrored = false;  // It holds negative frequencies, and is stored conjugated.
};

constexpr std::array<MixRoute, 8> kBand0Routes = {{{0, 0, 0},
                                                   {7, 0, 0, true},
                                                   {1, 1, 1},
                                                   {6, 1, 1, true},
                                                   {2, 2, 2},
                                                   {3, 3, 3},
                                                   {4, 4, 4},
                                                   {5, 5, 5}}};
constexpr std::array<MixRoute, 4> kBand1Routes = {{{1, 2, 3}, {2, 4, 5}, {3, 6, 7}, {0, 8, 9}}};

void delay_grain(BassSpectrum& harmonics) {
  for (uint32_t i = 0; i < kGrainDelay.size(); ++i) {
    Complex& bin = harmonics[(kFirstMirroredBin + i) % kBassSpectrumBins];
    bin = bin * kGrainDelay[i];
  }
}

void add_grain(Complex* to, const BassSpectrum& harmonics, const QmfBandCut& cut) {
  std::array<Complex, kGrainFftSize> grain;
  std::copy_n(&harmonics[cut.head_bin], kSkirtBins, grain.begin());
  for (uint32_t i = 0; i < kBandBins; ++i) {
    grain[kSkirtBins + i] = harmonics[kSkirtBins + i] * cut.crossfade[i];
  }
  std::copy_n(&harmonics[cut.tail_bin], kSkirtBins, grain.end() - kSkirtBins);
  fft_inv_32(as_floats(grain.data()), as_floats(grain.data()), kGrainFftSize, nullptr);
  for (uint32_t i = 0; i < kGrainWindow.size(); ++i) {
    to[i] += kGrainWindow[i] * grain[i] * cut.rotation;
  }
}

// The slots after the present one are not complete yet, so the splits run without them. That blurs
// the edges between the sub-subbands, but leaves their sum exact and adds no delay.
std::array<Complex, kHybridTaps> taps_up_to(const GrainBuffers::value_type& band, uint32_t slot) {
  std::array<Complex, kHybridTaps> taps{};
  std::copy_n(&band[slot], kHybridDelaySlots + 1, taps.begin());
  return taps;
}

template <size_t kOutputs>
void mix_band(const std::array<Complex, kOutputs>& outputs,
              const std::array<MixRoute, kOutputs>& routes, const uint32_t* bins,
              const VirtualBassConfig& config, const FrameBuffer& frame, uint32_t slot) {
  const uint32_t channels = std::min(frame.channels, 2u);
  for (const MixRoute& route : routes) {
    if (config.mix_low_index > route.low || config.mix_high_index < route.high) continue;
    const Complex value = route.mirrored ? conj(outputs[route.output]) : outputs[route.output];
    for (uint32_t c = 0; c < channels; ++c) frame.slot(c, slot)[bins[route.output]] += value;
  }
}

}  // namespace

void virtual_bass_advance(GrainBuffers& grains) {
  for (auto& band : grains) {
    std::fill(std::shift_left(band.begin(), band.end(), kSlots), band.end(), Complex{});
  }
}

void virtual_bass_transform(GrainBuffers& grains, BassSpectrum& harmonics, uint32_t slot) {
  delay_grain(harmonics);
  for (uint32_t band = 0; band < grains.size(); ++band) {
    add_grain(&grains[band][kHybridDelaySlots + slot], harmonics, kBandCuts[band]);
  }
}

void virtual_bass_synthesis(const GrainBuffers& grains, const VirtualBassConfig& config,
                            const FrameBuffer& frame) {
  for (uint32_t s = 0; s < kSlots; ++s) {
    mix_band(hybrid_split8(taps_up_to(grains[0], s)), kBand0Routes, hybrid_split8_order.data(),
             config, frame, s);
    mix_band(hybrid_split4(taps_up_to(grains[1], s)), kBand1Routes, hybrid_split4_order.data(),
             config, frame, s);
  }
}

}  // namespace qel
