/*
 * Mixes one slot of element bands into the eight speakers through a matrix of gains. Records pass
 * from the queue into the work state; elements marked as changed then get new target gains, and
 * the ramp carries the matrix there slot by slot. In each slot the metadata comes first, then one
 * ramp step, then the mix, so a new ramp is already heard in the slot in which its update falls.
 */
#include "modules/spatial/renderer/renderer.h"

#include "blocks/arena.h"
#include "modules/spatial/renderer/elements.h"
#include "modules/spatial/renderer/gain_ramp.h"
#include "modules/spatial/renderer/metadata_queue.h"
#include "modules/spatial/renderer/multipoint.h"
#include "modules/spatial/renderer/object_panner.h"

namespace qel {

struct RendererState {
  MetadataQueue queue;
  RenderMetadataWork work;
  SpeakerLayout layout;
  MultiPointRows multipoint;
  RampState ramp;
};

namespace {

static_assert(position_set_count(kEnginePositions) == kRendererSpeakers);

// Both renderer_query_mem and renderer_create run this, so the requests must not depend on whether
// memory was obtained. The null test therefore follows the last of them.
RendererState* carve(Arena& arena, uint32_t capacity) {
  auto* renderer = arena.create<RendererState>();
  // One set of rows for each queue entry and one for the work record, so that no two records share
  // rows.
  std::array<RenderRow*, kQueuePlaces + 1> rows;
  for (RenderRow*& storage : rows) storage = arena.array<RenderRow>(capacity);
  auto* elements = arena.array<RenderElement>(capacity);
  auto* ramp_rows = arena.array<RampRow>(capacity, kSimdAlign);
  if (renderer == nullptr) return nullptr;
  for (uint32_t i = 0; i < kQueuePlaces; ++i) renderer->queue.entries[i].record.rows = rows[i];
  renderer->work.record.rows = rows.back();
  renderer->work.elements = {elements, 0};
  renderer->ramp.rows = {ramp_rows, 0};
  renderer->layout = render_route_setup(kEnginePositions);
  return renderer;
}

// Tells whether a timed update fell into this slot.
bool renderer_metadata_process(RendererState& renderer, const RenderMetadata* metadata,
                               uint32_t offset) {
  if (RenderMetadata* due = metadata_queue_step(renderer.queue, metadata, offset)) {
    render_metadata_update(renderer.work, *due);
  }
  // Runs in every slot, because a record's later updates fall due without a new record.
  return render_metadata_apply(renderer.work);
}

SpeakerGains render_channel_dispatch(RendererState& renderer, const RenderElement& element) {
  if (element.kind == ElementKind::kBed) return render_channel_route(renderer.layout, element.id);
  if (element.kind == ElementKind::kObject)
    return render_object_pan(renderer.layout, element.object);
  const uint32_t type = renderer.work.record.layout.multipoint_type;
  // Rebuilding on a change of type is enough, because the speaker layout is set once, at creation.
  if (renderer.multipoint.type != type) {
    render_multipoint_config(renderer.multipoint, renderer.layout, type);
  }
  return render_multipoint(renderer.multipoint, renderer.layout, element.id);
}

void render_gains_update(RendererState& renderer) {
  const std::span<RenderElement> elements = renderer.work.elements;
  RampState& ramp = renderer.ramp;
  // Rows that join here may still hold old gains, which is why new elements are set to 0 below.
  ramp.rows = {ramp.rows.data(), elements.size()};
  for (size_t e = 0; e < elements.size(); ++e) {
    RenderElement& element = elements[e];
    if (!element.changed) continue;
    element.changed = false;
    // A new element fades in from silence, and a muted one stops at once.
    if (element.state != ElementState::kActive) render_ramp_row_set(ramp, e, 0.0f);
    if (element.state == ElementState::kSilent) continue;
    const SpeakerGains gains = render_channel_dispatch(renderer, element);
    const float gain = static_cast<float>(element.gain) / 32768.0f;
    for (uint32_t s = 0; s < kRendererSpeakers; ++s) ramp.rows[e].target[s] = gains[s] * gain;
  }
  // Restarts all rows, so an element that was still moving gets the new ramp length even if it did
  // not change.
  render_ramp_setup(ramp, renderer.work.ramp_samples);
}

// Most of the matrix is zero: a bed feeds one speaker, and an object on a wall two.
void render_matrix_apply(std::span<const RampRow> rows, std::span<const Complex* const> elements,
                         std::span<Complex* const, kRendererSpeakers> speakers) {
  constexpr uint32_t kVectors = 2 * kRendererSlotSamples / kLanes;
  // Summed apart from the outputs because the speakers' runs may be the elements' own, and storing
  // early would overwrite input still to be read.
  std::array<std::array<Vec4, kVectors>, kRendererSpeakers> sums{};
  for (size_t e = 0; e < rows.size(); ++e) {
    const float* bands = as_floats(elements[e]);
    for (uint32_t s = 0; s < kRendererSpeakers; ++s) {
      if (rows[e].current[s] == 0.0f) continue;
      const Vec4 gain = rows[e].current[s];
      for (uint32_t v = 0; v < kVectors; ++v) sums[s][v] += gain * Vec4::load(bands + v * kLanes);
    }
  }
  for (uint32_t s = 0; s < kRendererSpeakers; ++s) {
    for (uint32_t v = 0; v < kVectors; ++v) sums[s][v].store(as_floats(speakers[s]) + v * kLanes);
  }
}

}  // namespace

size_t renderer_query_mem(uint32_t capacity) { return Arena::measure(carve, capacity); }

RendererState* renderer_create(void* memory, uint32_t capacity) {
  return Arena::place(memory, carve, capacity);
}

void renderer_process(RendererState& renderer, const RenderMetadata* metadata, uint32_t offset,
                      std::span<const Complex* const> elements,
                      std::span<Complex* const, kRendererSpeakers> speakers) {
  if (renderer_metadata_process(renderer, metadata, offset)) render_gains_update(renderer);
  render_fade(renderer.ramp);
  // On a mismatch no row is mixed, so the sums stay 0 and are stored as silence, while the ramp
  // has still moved on.
  const bool described = elements.size() == renderer.ramp.rows.size();
  render_matrix_apply(described ? renderer.ramp.rows : std::span<RampRow>(), elements, speakers);
}

}  // namespace qel
