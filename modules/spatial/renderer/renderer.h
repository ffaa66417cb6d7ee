// The input renderer places the channels of an object-based input on the engine's 5.1.2 layout: bed
// channels at their speakers, objects where their metadata says they are, and the points of a
// multi-point source around the listener. Every change of a gain is ramped, except for muting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "blocks/complex.h"
#include "modules/spatial/renderer/render_metadata.h"

namespace qel {

// Left, right, centre, LFE, the surround pair and the top pair.
inline constexpr uint32_t kRendererSpeakers = 8;
// A slot lasts as many samples as it has QMF bands.
inline constexpr uint32_t kRendererSlotSamples = 64;

struct RendererState;

// `capacity` is the most elements of a record.
size_t renderer_query_mem(uint32_t capacity);
RendererState* renderer_create(void* memory, uint32_t capacity);

// Renders one slot of QMF bands. The speakers' runs may be the elements' own. They are silent
// unless there are as many elements as the metadata in force describes.
//
// `metadata` is null, or a record that render_metadata_is_valid has passed for this capacity. It is
// copied, and takes effect in the first slot that begins at least `offset` samples after this one.
void renderer_process(RendererState& renderer, const RenderMetadata* metadata, uint32_t offset,
                      std::span<const Complex* const> elements,
                      std::span<Complex* const, kRendererSpeakers> speakers);

}  // namespace qel
