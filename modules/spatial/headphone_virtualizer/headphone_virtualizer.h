// The headphone virtualizer turns 6, 8 or 10 channels into what two ears would hear of speakers
// around the listener. The early part gives each speaker the level and time differences and the
// colour of its direction. The late part adds the faint, short reverberation of a listening room,
// which moves the sound out of the head.
#pragma once

#include <cstddef>

#include "engine/core/frame.h"
#include "modules/spatial/headphone_virtualizer/headphone_tables.h"

namespace qel {

struct HeadphoneVirtualizer;

size_t headphone_virtualizer_query_mem();
// Calling it again on the same memory restarts the room from silence.
HeadphoneVirtualizer* headphone_virtualizer_create(void* memory);

// One block; leaves the left and the right ear as the frame's two channels. `config` needs a table
// for each of the frame's pairs, and may change from block to block.
void headphone_virtualizer_process(HeadphoneVirtualizer& virtualizer,
                                   const HeadphoneVirtualizerConfig& config, FrameBuffer& frame);

}  // namespace qel
