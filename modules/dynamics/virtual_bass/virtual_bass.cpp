/*
 * Runs the virtual bass for one block: it collects the low band of the first two channels in mono,
 * makes harmonics from two overlapping windows of it, and adds them to the delayed frame. The
 * history and the grains carry the bass from block to block, while a ring for each channel holds
 * the delayed sound. With the harmonics off, only the ring runs.
 */
#include "modules/dynamics/virtual_bass/virtual_bass.h"

#include <algorithm>
#include <array>

#include "blocks/arena.h"
#include "blocks/constant_math.h"
#include "blocks/fft.h"
#include "blocks/vector.h"
#include "engine/core/frame.h"
#include "modules/dynamics/virtual_bass/virtual_bass_harmonics.h"
#include "modules/dynamics/virtual_bass/virtual_bass_synthesis.h"

namespace qel {
namespace {

// The last hop of a block starts at kSlots - kHopSlots, so its window ends exactly with the
// history.
constexpr uint32_t kHopSlots = 2;
constexpr uint32_t kWindowSlots = 64;
// The window's peak, which the phases refer to. It lies late to keep the delay short.
constexpr uint32_t kWindowCentre = 43;

constexpr std::array<float, kWindowSlots> kAnalysisWindow = {
    0.0102748014f,  0.0174201149f,  0.021614993f,    0.0225421656f,  0.0209289454f,  0.0165460277f,
    0.0100807203f,  0.00171591376f, -0.00766688306f, -0.0177195929f, -0.0274296012f, -0.0363540463f,
    -0.043428462f,  -0.0481974743f, -0.0496238507f,  -0.0473191775f, -0.0403510071f, -0.0284684841f,
    -0.0109084845f, 0.012386092f,   0.0419596434f,   0.0776325464f,  0.119701028f,   0.167731002f,
    0.221688464f,   0.280811489f,   0.344815731f,    0.412707627f,   0.48399052f,    0.557487607f,
    0.632546902f,   0.707870066f,   0.782719374f,    0.855747283f,   0.926203191f,   0.992765069f,
    1.05474186f,    1.1109091f,     1.16070426f,     1.20306194f,    1.23760653f,    1.26348639f,
    1.28055871f,    1.28821659f,    1.28657115f,     1.2752856f,     1.25474477f,    1.22488105f,
    1.18634367f,    1.13931978f,    1.08469641f,     1.02287817f,    0.954944551f,   0.881471634f,
    0.803679943f,   0.722260416f,   0.63851583f,     0.553190291f,   0.467610806f,   0.382511705f,
    0.299177796f,   0.218295008f,   0.141019493f,    0.067905128f};

// The low band, oldest first: the windows of both hops of a block.
using LowBandHistory = std::array<Complex, kWindowSlots + kSlots - kHopSlots>;
using ChannelRing = std::array<std::array<Complex, kBins>, kVirtualBassDelaySlots>;

}  // namespace

struct VirtualBassState {
  std::array<ChannelRing, kMaxChannels> ring;
  // Shared by the channels. It advances by a block at a time and marks the oldest slots.
  uint32_t ring_position;
  LowBandHistory history;
  GrainBuffers grains;
};

namespace {

// QMF band 0, joined again from its sub-subbands. Bins 1 and 3 are stored conjugated.
Complex low_band(const Complex* bins) {
  return bins[0] + bins[2] + bins[4] + bins[6] + bins[7] + bins[9] + conj(bins[1]) + conj(bins[3]);
}

// Appends the block's low band, in mono and turned out of the filter bank's phase.
void virtual_bass_analysis(LowBandHistory& history, const FrameBuffer& frame) {
  // The shift returns the end of what it kept, which is where the new slots belong. The loop
  // overwrites all of them.
  Complex* fresh = std::shift_left(history.data(), history.data() + history.size(), kSlots);
  for (uint32_t s = 0; s < kSlots; ++s) {
    Complex mono = low_band(frame.slot(kLeft, s));
    // Halving both sides keeps a bass that is equal in left and right at its own level.
    if (frame.channels > 1) mono = mono * 0.5f + low_band(frame.slot(kRight, s)) * 0.5f;
    // The factor has a magnitude of 1, so it turns the phase by -135 degrees and leaves the level
    // alone.
    fresh[s] = mono * Complex{-kSqrtHalf, -kSqrtHalf};
  }
}

// The spectrum of one window, padded with zeros.
void virtual_bass_prepare(BassSpectrum& spectrum, const Complex* samples) {
  // The buffer still holds the spectrum of the previous hop, and the window fills only 64 of its
  // 256 places.
  cvec_clear(spectrum.data(), kBassSpectrumBins);
  for (uint32_t i = 0; i < kWindowSlots; ++i) {
    // The peak, slot 43, lands at index 0, slot 0 at 213 and slot 63 at 20. The phases then refer
    // to the peak, which matters because the harmonics multiply them.
    spectrum[(i + kBassSpectrumBins - kWindowCentre) % kBassSpectrumBins] =
        samples[i] * kAnalysisWindow[i];
  }
  float* values = as_floats(spectrum.data());
  fft_fwd_scaled_256(values, values, kBassSpectrumBins, nullptr);
}

// Measuring and placing both go through this function, so the reported size fits the layout in
// use.
HarmonicWork* carve_scratch(Arena& arena) { return arena.scratch<HarmonicWork>(1, kSimdAlign); }

void make_grains(VirtualBassState& state, const VirtualBassConfig& config, void* scratch) {
  HarmonicWork& work = *Arena::place(scratch, carve_scratch);
  // Once per block and before the hops, since their grains overlap and add to what is already
  // there.
  virtual_bass_advance(state.grains);
  for (uint32_t slot = 0; slot < kSlots; slot += kHopSlots) {
    virtual_bass_prepare(work.source, &state.history[slot]);
    virtual_bass_harmonics(config, work);
    virtual_bass_transform(state.grains, work.harmonics, slot);
  }
}

// Trades the frame's slots for the oldest in the ring.
void delay_frame(VirtualBassState& state, const FrameBuffer& frame) {
  for (uint32_t c = 0; c < frame.channels; ++c) {
    for (uint32_t s = 0; s < kSlots; ++s) {
      float* stored = as_floats(state.ring[c][state.ring_position + s].data());
      // A slot is 2 * kBins floats, real and imaginary parts. The frame receives what was stored
      // here 16 slots ago.
      std::swap_ranges(stored, stored + 2 * kBins, as_floats(frame.slot(c, s)));
    }
  }
  state.ring_position = (state.ring_position + kSlots) % kVirtualBassDelaySlots;
}

}  // namespace

size_t virtual_bass_query_mem() { return Arena::size_of<VirtualBassState>(); }

size_t virtual_bass_query_scratch() { return Arena::measure(carve_scratch); }

VirtualBassState* virtual_bass_state_create(void* memory) {
  return Arena::place_record<VirtualBassState>(memory);
}

// The ring position must stay as well, since it tells how old the slots in the ring are.
void virtual_bass_reset(VirtualBassState& state) {
  state.history = {};
  state.grains = {};
}

void virtual_bass_reset_full(VirtualBassState& state) {
  virtual_bass_reset(state);
  virtual_bass_ring_clear(state, 0, kMaxChannels - 1);
  state.ring_position = 0;
}

void virtual_bass_ring_clear(VirtualBassState& state, uint32_t first, uint32_t last) {
  for (uint32_t c = first; c <= last; ++c) {
    for (auto& slot : state.ring[c]) cvec_clear(slot.data(), kBins);
  }
}

void virtual_bass_run(VirtualBassState& state, const VirtualBassConfig& config,
                      const FrameBuffer& frame, void* scratch) {
  // The history is not fed in this mode. The commit that switches the harmonics off clears it, so
  // no old bass returns later.
  if (config.mode == 0) {
    delay_frame(state, frame);
    return;
  }
  // The analysis must read the frame before the ring trades it for older sound, and the synthesis
  // must add to it afterwards, or the harmonics would be delayed once more.
  virtual_bass_analysis(state.history, frame);
  make_grains(state, config, scratch);
  delay_frame(state, frame);
  virtual_bass_synthesis(state.grains, config, frame);
}

}  // namespace qel
