// The complex QMF filter bank. With N bands, a slot is N samples in and N complex band samples out;
// band k passes the frequencies around (k + 1/2) fs / 2N. Synthesis gives the input back nine slots
// later.
//
// Each direction has a general form and one for 64 bands. They differ in their phases, so a signal
// must return through the form and the tables that it came by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/frame_buffer.h"
#include "engine/core/buffers.h"

namespace qel {

inline constexpr uint32_t kQmfTaps = 10;  // The prototype's length, in slots.
inline constexpr uint32_t kQmfDelaySlots = kQmfTaps - 1;

// Both tables are grouped by four band positions, for the vector code.
struct QmfTables {
  const float* prototype;  // Per group, ten taps of four floats.
  const float* twiddles;   // Per group, four real parts and four imaginary parts.
};

extern const QmfTables kQmfTables64;
extern const QmfTables kQmfTables128;
extern const QmfTables kQmfTables256;

struct QmfAnalysis;
struct QmfSynthesis;

size_t qmf_analysis_query_mem(uint32_t channels, uint32_t bands);
size_t qmf_synthesis_query_mem(uint32_t channels, uint32_t bands);
size_t qmf_query_scratch(uint32_t bands);

// Both start from silence.
QmfAnalysis* qmf_analysis_open(uint32_t channels, uint32_t bands, void* memory);
QmfSynthesis* qmf_synthesis_open(uint32_t channels, uint32_t bands, void* memory);
inline void qmf_analysis_close(QmfAnalysis&) {}
inline void qmf_synthesis_close(QmfSynthesis&) {}

// Analyses slot `slot` of every channel of `in` into `out[channel]`. The histories of further
// channels stay as they are.
void qmf_analysis(QmfAnalysis& qmf, const QmfTables& tables, Complex* const* out,
                  const PlanarBuffer& in, uint32_t slot, void* scratch);
void qmf_analysis_64(QmfAnalysis& qmf, const QmfTables& tables, Complex* const* out,
                     const PlanarBuffer& in, uint32_t slot, void* scratch);
// The 64-band form, with every band then multiplied by its entry of `rotations`.
void qmf_analysis_variant(QmfAnalysis& qmf, const QmfTables& tables, const Complex* rotations,
                          Complex* const* out, const PlanarBuffer& in, uint32_t slot,
                          void* scratch);

// Synthesises all slots of every channel of `in`.
void qmf_synthesis(QmfSynthesis& qmf, const QmfTables& tables, const PlanarBuffer& out,
                   const FrameBuffer& in, void* scratch);
void qmf_synthesis_64(QmfSynthesis& qmf, const QmfTables& tables, const PlanarBuffer& out,
                      const FrameBuffer& in, void* scratch);

}  // namespace qel
