/*
 * Supplies the records and the probe that the renderer tests share. Scene owns the rows that its
 * record refers to, and tests edit them between steps. RendererRig keeps one renderer alive across
 * steps, so queued records and ramps carry over from slot to slot.
 */
#pragma once

#include <cmath>
#include <vector>

#include "modules/spatial/renderer/renderer.h"
#include "tests/support/memory.h"

namespace qel::test {

inline constexpr uint32_t kUnitGain = 32768;

inline RoomPosition at(double x, double y, double z = 0) {
  const auto q15 = [](double value) { return static_cast<int32_t>(std::lround(value * 32768)); };
  return {q15(x), q15(y), q15(z)};
}

// A record with its rows. All elements sound at unit gain, and objects may be elevated.
struct Scene {
  // Must stay ahead of `record`, which is built over these rows.
  std::vector<RenderRow> rows = std::vector<RenderRow>(40);
  RenderMetadata record;

  explicit Scene(const RenderLayout& layout) : record(render_metadata_build(layout, rows)) {
    for (RenderRow& row : rows) {
      row.entries.fill({.gain = kUnitGain, .elevation = 1});
      row.kind = ElementKind{0xBAD};  // The renderer must not rely on these.
      row.speaker_bit = 0xBAD;
    }
  }
  // A copied record would still refer to the rows of the original.
  Scene(const Scene&) = delete;

  RenderEntry& entry(uint32_t update = 0, uint32_t element = 0) {
    return rows[element].entries[update];
  }
};

inline constexpr RenderLayout kOneObject = {.object_count = 1};

constexpr RenderLayout beds(SpeakerMask mask) { return {.mask_count = 1, .masks = {mask}}; }

using Gains = std::array<float, kRendererSpeakers>;

// Reads a renderer's matrix by playing a constant through one of its elements.
class RendererRig {
 public:
  explicit RendererRig(uint32_t elements = 1)
      : elements_(elements),
        memory_(renderer_query_mem(elements)),
        renderer_(*renderer_create(memory_.get(), elements)) {}

  // Runs one slot.
  Gains step(const Scene* scene = nullptr, uint32_t offset = 0, uint32_t element = 0) {
    // Inputs and outputs share these buffers, so there must be enough for either.
    std::vector<std::array<Complex, kRendererSlotSamples>> runs(elements_ + kRendererSpeakers);
    runs[element].fill({1, -1});
    std::vector<Complex*> pointers;
    pointers.reserve(runs.size());
    for (auto& run : runs) pointers.push_back(run.data());
    renderer_process(renderer_, scene != nullptr ? &scene->record : nullptr, offset,
                     {pointers.data(), elements_}, std::span(pointers).first<kRendererSpeakers>());
    Gains gains;
    // The last sample shows where a ramp has got to by the end of the slot. The input's imaginary
    // part is -1, hence the sign.
    for (uint32_t s = 0; s < kRendererSpeakers; ++s) gains[s] = -runs[s].back().im;
    return gains;
  }

 private:
  uint32_t elements_;
  CallerMemory memory_;
  RendererState& renderer_;
};

}  // namespace qel::test
