/*
 * Splits samples into complex frequency bands and builds samples from bands again, one slot of
 * `bands` samples at a time. Analysis weights the new slot and the nine before it with ten taps
 * per position, folds them into one complex array, twiddles and transforms it, and puts the result
 * in band order. Synthesis takes the reverse path and spreads each slot over the current output
 * and the nine that follow. Both keep their history in the bank, so slots must be passed in order,
 * while the scratch holds nothing between calls.
 */
#include "engine/core/qmf.h"

#include <array>

#include "blocks/arena.h"
#include "blocks/fft.h"

namespace qel {

struct QmfAnalysis {
  uint32_t bands;
  const FftPair* fft;
  float* history;  // Per channel, a ring of the last nine slots.
  uint32_t oldest_row;
};

struct QmfSynthesis {
  uint32_t bands;
  const FftPair* fft;
  float* history;  // Per channel and group of four positions, the sums for the next nine slots.
};

namespace {

// The two forms differ in sample order and in how the bands are rotated; both take the band count
// from the bank. Since k64 also keeps its history in reversed sample order, a bank must stay with
// the form that it started with.
enum class Form { kGeneral, k64 };

template <typename Bank>
Bank* carve(Arena& arena, uint32_t channels, uint32_t bands) {
  auto* bank = arena.create<Bank>();
  // Both banks need nine rows of `bands` floats per channel, though they lay them out differently.
  auto* history = arena.array<float>(channels * kQmfDelaySlots * bands, kSimdAlign);
  if (bank == nullptr) return nullptr;
  bank->bands = bands;
  bank->fft = fft_fwd_pair(bands);
  bank->history = history;
  return bank;
}

Complex* carve_scratch(Arena& arena, uint32_t bands) {
  return arena.scratch<Complex>(bands, kSimdAlign);
}

// The taps and the twiddle of band positions j to j + 3.
struct Group {
  // For j = 4, the twiddle comes from floats 8 to 11 and 12 to 15 of its table: four real parts,
  // then four imaginary ones.
  const float* taps;
  Complex4 twiddle;

  Group(const QmfTables& tables, size_t j)
      : taps(tables.prototype + j * kQmfTaps),
        twiddle{Vec4::load(tables.twiddles + 2 * j), Vec4::load(tables.twiddles + 2 * j + kLanes)} {
  }

  Vec4 tap(size_t m) const { return Vec4::load(taps + m * kLanes); }
};

Vec4 swap_parts(Vec4 pair) { return shuffle<1, 0, 3, 2>(pair, pair); }

// Row m holds the slot that tap m acts on; the new slot then replaces row 0, the oldest.
using Rows = std::array<float*, kQmfDelaySlots>;

template <Form form>
void fold(Complex* folded, const float* samples, const Rows rows, const QmfTables tables,
          size_t bands) {
  for (size_t j = 0; j < bands; j += kLanes) {
    const Group group(tables, j);
    const auto term = [&](size_t m) { return group.tap(m) * Vec4::load(rows[m] + j); };
    // The k64 form takes the slot backwards: with 64 bands, j = 0 reads samples 63 down to 60. The
    // halved values are also what the history keeps, so old and new slots have the same scale.
    const Vec4 fresh = 0.5f * (form == Form::k64 ? reverse(Vec4::load(samples + bands - kLanes - j))
                                                 : Vec4::load(samples + j));
    const Vec4 odd = term(1) - term(3) + term(5) - term(7) + group.tap(9) * fresh;
    const Vec4 even = term(0) - term(2) + term(4) - term(6) + term(8);
    fresh.store(rows[0] + j);
    store4(folded + j,
           (form == Form::k64 ? Complex4{even, odd} : Complex4{odd, even}) * group.twiddle);
  }
}

// The even bands lie at the start of the spectrum, the odd ones backwards from its end.
template <Form form>
void spectrum_to_bands(Complex* out, const Complex* spectrum, size_t bands) {
  // With 64 bands, k = 1 fills band 2 from entry 1 and band 3 from entry 62. Writing runs ahead of
  // reading, so `out` must not be the same array as `spectrum`.
  for (size_t k = 0; k < bands / 2; ++k) {
    const Vec4 pair =
        Vec4::load_halves(as_floats(spectrum + k), as_floats(spectrum + bands - 1 - k));
    // The general form conjugates the second value of the pair. The k64 form turns the first into
    // -i times its conjugate and multiplies the second by i.
    const Vec4 turned =
        form == Form::k64 ? swap_parts(pair) * Vec4(-1, -1, -1, 1) : pair * Vec4(1, 1, 1, -1);
    turned.store(as_floats(out + 2 * k));
  }
}

template <Form form>
void bands_to_spectrum(Complex* spectrum, const Complex* in, size_t bands) {
  for (size_t k = 0; k < bands / 2; ++k) {
    const Vec4 pair = Vec4::load(as_floats(in + 2 * k));
    // Here the general form conjugates the first value instead. The k64 form multiplies the first
    // by i and turns the second into i times its conjugate.
    const Vec4 turned =
        form == Form::k64 ? swap_parts(pair) * Vec4(-1, 1, 1, 1) : pair * Vec4(1, -1, 1, 1);
    turned.store_low(as_floats(spectrum + k));
    turned.store_high(as_floats(spectrum + bands - 1 - k));
  }
}

template <Form form>
void overlap_add(float* samples, const Complex* spectrum, float* history, const QmfTables tables,
                 size_t bands) {
  for (size_t j = 0; j < bands; j += kLanes) {
    const Group group(tables, j);
    const Complex4 v = load4(spectrum + j) * group.twiddle;
    const Vec4 even = form == Form::k64 ? v.re : -v.im;
    const Vec4 odd = form == Form::k64 ? -v.im : v.re;
    // Nine vectors of four sums, the first of which is due in this slot.
    float* sums = history + j * kQmfDelaySlots;

    const Vec4 out = 2.0f * (Vec4::load(sums) + group.tap(0) * even);
    if constexpr (form == Form::k64) {
      reverse(out).store(samples + bands - kLanes - j);
    } else {
      out.store(samples + j);
    }
#pragma GCC unroll 8
    // Adds each tap's term and moves the sums one slot nearer to the output in the same pass.
    // Going upwards, each vector is read before it is overwritten. Tap 3, for instance, subtracts
    // its odd term on the way into vector 2, which comes out three slots later.
    for (size_t m = 1; m < kQmfDelaySlots; ++m) {
      const Vec4 sum = Vec4::load(sums + m * kLanes);
      const Vec4 term = group.tap(m) * (m % 2 == 0 ? even : odd);
      (m % 4 < 2 ? sum + term : sum - term).store(sums + (m - 1) * kLanes);
    }
    (group.tap(9) * odd).store(sums + 8 * kLanes);
  }
}

template <Form form>
void analyse(QmfAnalysis& qmf, const QmfTables& tables, Complex* const* out, const PlanarBuffer& in,
             uint32_t slot, void* scratch) {
  const uint32_t bands = qmf.bands;
  Complex* work = Arena::place(scratch, carve_scratch, bands);
  Rows rows;
  // With `oldest_row` at 7, taps 0 to 8 act on ring rows 7, 8, 0, 1 and so on up to 6.
  for (uint32_t m = 0; m < rows.size(); ++m)
    rows[m] = qmf.history + (qmf.oldest_row + m) % kQmfDelaySlots * bands;

  for (uint32_t c = 0; c < in.channels; ++c) {
    fold<form>(work, in.data[c] + slot * bands, rows, tables, bands);
    qmf.fft->scaled(as_floats(work), as_floats(work), bands, nullptr);
    spectrum_to_bands<form>(out[c], work, bands);
    for (float*& row : rows) row += kQmfDelaySlots * bands;
  }
  // The channels share this index, so it moves once per slot, after the last of them. Each call
  // must therefore cover all the channels in use, or the ring of one left out would fall out of
  // step.
  qmf.oldest_row = (qmf.oldest_row + 1) % kQmfDelaySlots;
}

template <Form form>
void synthesise(QmfSynthesis& qmf, const QmfTables& tables, const PlanarBuffer& out,
                const FrameBuffer& in, void* scratch) {
  const uint32_t bands = qmf.bands;
  Complex* work = Arena::place(scratch, carve_scratch, bands);
  // There is no shared ring index here, as each channel's sums shift in place, so one channel can
  // run through all its slots before the next begins.
  for (uint32_t c = 0; c < in.channels; ++c) {
    for (uint32_t s = 0; s < in.slots; ++s) {
      bands_to_spectrum<form>(work, in.slot(c, s), bands);
      qmf.fft->unscaled(as_floats(work), as_floats(work), bands, nullptr);
      overlap_add<form>(out.data[c] + s * bands, work, qmf.history + c * kQmfDelaySlots * bands,
                        tables, bands);
    }
  }
}

}  // namespace

size_t qmf_analysis_query_mem(uint32_t channels, uint32_t bands) {
  return Arena::measure(carve<QmfAnalysis>, channels, bands);
}

size_t qmf_synthesis_query_mem(uint32_t channels, uint32_t bands) {
  return Arena::measure(carve<QmfSynthesis>, channels, bands);
}

size_t qmf_query_scratch(uint32_t bands) { return Arena::measure(carve_scratch, bands); }

QmfAnalysis* qmf_analysis_open(uint32_t channels, uint32_t bands, void* memory) {
  return Arena::place(memory, carve<QmfAnalysis>, channels, bands);
}

QmfSynthesis* qmf_synthesis_open(uint32_t channels, uint32_t bands, void* memory) {
  return Arena::place(memory, carve<QmfSynthesis>, channels, bands);
}

void qmf_analysis(QmfAnalysis& qmf, const QmfTables& tables, Complex* const* out,
                  const PlanarBuffer& in, uint32_t slot, void* scratch) {
  analyse<Form::kGeneral>(qmf, tables, out, in, slot, scratch);
}

void qmf_analysis_64(QmfAnalysis& qmf, const QmfTables& tables, Complex* const* out,
                     const PlanarBuffer& in, uint32_t slot, void* scratch) {
  analyse<Form::k64>(qmf, tables, out, in, slot, scratch);
}

void qmf_analysis_variant(QmfAnalysis& qmf, const QmfTables& tables, const Complex* rotations,
                          Complex* const* out, const PlanarBuffer& in, uint32_t slot,
                          void* scratch) {
  // The rotation changes the output bands and not the history, so calls to this and to
  // `qmf_analysis_64` may follow one another on the same bank.
  qmf_analysis_64(qmf, tables, out, in, slot, scratch);
  for (uint32_t c = 0; c < in.channels; ++c) {
    for (uint32_t k = 0; k < qmf.bands; ++k) out[c][k] = out[c][k] * rotations[k];
  }
}

void qmf_synthesis(QmfSynthesis& qmf, const QmfTables& tables, const PlanarBuffer& out,
                   const FrameBuffer& in, void* scratch) {
  synthesise<Form::kGeneral>(qmf, tables, out, in, scratch);
}

void qmf_synthesis_64(QmfSynthesis& qmf, const QmfTables& tables, const PlanarBuffer& out,
                      const FrameBuffer& in, void* scratch) {
  synthesise<Form::k64>(qmf, tables, out, in, scratch);
}

}  // namespace qel
