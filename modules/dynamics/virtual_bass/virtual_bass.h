// The virtual bass adds the 2nd, 3rd and 4th harmonic of the lowest bass to left and right. The ear
// infers the fundamental from them, so small loudspeakers seem to reach lower than they do.
//
// Making the harmonics takes time, so the frame is delayed to meet them. It is delayed in every
// mode, which lets the harmonics be switched without a jump in the sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/frame_buffer.h"
#include "modules/dynamics/virtual_bass/virtual_bass_params.h"

namespace qel {

inline constexpr uint32_t kVirtualBassDelaySlots = 16;

struct VirtualBassState;

size_t virtual_bass_query_mem();
size_t virtual_bass_query_scratch();
VirtualBassState* virtual_bass_state_create(void* memory);
inline void virtual_bass_close(VirtualBassState&) {}

// Forgets the bass and its harmonics. The delayed sound stays, except in the full reset.
void virtual_bass_reset(VirtualBassState& state);
void virtual_bass_reset_full(VirtualBassState& state);

// Silences the delay of channels `first` to `last`, both included. To be called for channels that
// leave the frame, or their old sound would play when they return.
void virtual_bass_ring_clear(VirtualBassState& state, uint32_t first, uint32_t last);

// One block, in place. The frame's padding is neither read nor written.
void virtual_bass_run(VirtualBassState& state, const VirtualBassConfig& config,
                      const FrameBuffer& frame, void* scratch);

}  // namespace qel
