// The way from the harmonics' spectrum back into the frame: short grains are overlapped in the two
// lowest QMF bands, which are then split into the frame's sub-subbands.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/frame_buffer.h"
#include "modules/dynamics/virtual_bass/virtual_bass_harmonics.h"

namespace qel {

// For QMF bands 0 and 1: six past slots, the block's four, and six that are still being added to.
using GrainBuffers = std::array<std::array<Complex, 16>, 2>;

// Moves on by one block.
void virtual_bass_advance(GrainBuffers& grains);

// Adds the grain that starts at `slot` (0 or 2) of the block. It uses up `harmonics`.
void virtual_bass_transform(GrainBuffers& grains, BassSpectrum& harmonics, uint32_t slot);

// Adds the block's harmonics, as far as they lie in the mix range, to left and right.
void virtual_bass_synthesis(const GrainBuffers& grains, const VirtualBassConfig& config,
                            const FrameBuffer& frame);

}  // namespace qel
