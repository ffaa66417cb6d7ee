// The first half of a call: checks it, notes it down and takes up changed settings.
#include <algorithm>
#include <span>

#include "blocks/flush_to_zero.h"
#include "engine/instance.h"

namespace qel {
namespace {

// The channel counts that a call without metadata may have. With metadata the renderer's capacity
// is the bound instead, so three elements pass there while three plain channels do not.
constexpr uint32_t kChannelLayouts[] = {1, 2, 6, 8, 10};
constexpr uint32_t kRendererRate = 48000;
constexpr int32_t kNoSteering = -1;
constexpr int32_t kHighestCentreGain = 23134;
constexpr int32_t kHighestSurroundGain = 16384;

bool can_render(const OruInstance& engine, const PreparedCall& call) {
  const uint32_t capacity = engine.settings.renderer_inputs;
  // The offset has to fall inside the call: two blocks of 256 samples allow 0 to 511.
  return engine.modules.renderer != nullptr && engine.settings.sample_rate == kRendererRate &&
         call.channels <= capacity &&
         call.metadata_offset < call.blocks * engine.rate->block_length &&
         render_metadata_is_valid(*call.metadata, capacity);
}

bool is_acceptable(const OruInstance& engine, const PreparedCall& call) {
  if (call.blocks == 0 || call.blocks > kMaxBlocksPerCall) return false;
  if (call.metadata != nullptr) return can_render(engine, call);
  return std::ranges::count(kChannelLayouts, call.channels) != 0;
}

// Returns whether the caller steers this call.
bool take_external_steering(KvSteering& steering, const int32_t* values) {
  // A single -1 among the four values hands the whole call back to internal steering. The check
  // precedes the first store, so a refused set leaves the chain's values as they were.
  if (values == nullptr || std::count(values, values + 4, kNoSteering) != 0) return false;
  steering.leveler = q31_to_float(values[0]);
  steering.tqa = q31_to_float(values[1]);
  steering.dialog_enhancer = q31_to_float(values[2]);
  steering.surround_compressor = q31_to_float(values[3]);
  return true;
}

// Null gives the default gains. Otherwise Q15 values are capped from above, the centre at about
// 0.706 and the surrounds at 16384 / 32768 = 0.5.
DownmixGains downmix_gains_from(const int32_t* values) {
  if (values == nullptr) return {};
  return {q15_to_float(std::min(values[0], kHighestCentreGain)),
          q15_to_float(std::min(values[1], kHighestSurroundGain))};
}

// Does nothing while a setter holds the lock. Returns whether the channels now mean something else.
bool try_commit(OruInstance& engine, uint32_t mode_word) {
  // The audio thread must not wait for a setter. When the lock is busy, the stored layout stays
  // old too, so the next call that gets the lock still notices the difference.
  if (lock_try_enter(engine.lock) == kLockBusy) return false;
  // Both stores run before the results are combined, since a short-circuit would skip the second
  // one.
  const bool new_channels = store_if_changed(engine.input_layout.channels, engine.call.channels);
  const bool new_mode_word = store_if_changed(engine.input_layout.mode_word, mode_word);
  if (new_channels || new_mode_word) engine.params.dirty = true;
  oru_commit(engine);
  lock_leave(engine.lock);
  return new_channels || (new_mode_word && engine.call.channels == 8);
}

// The bank is rebuilt in its own memory and for the largest channel count, so a changed layout
// needs no new allocation.
void restart_analysis(OruInstance& engine) {
  auto& analysis = engine.modules.analysis;
  analysis_bank_close(*analysis);
  analysis.object =
      analysis_bank_create(analysis.memory, *engine.rate, max_input_channels(engine.settings));
}

uint32_t prepare(OruInstance& engine, PreparedCall call, const OruCallOptions& options) {
  const FlushToZeroScope flush_to_zero;
  call.metadata = options.metadata;
  call.metadata_offset = options.metadata_offset;
  // A refused call returns before anything in the engine is touched, so the previous call's record
  // stays in place.
  if (!is_acceptable(engine, call)) return 0;
  call.downmix_gains = downmix_gains_from(options.downmix_gains);
  call.internal_steering = !take_external_steering(engine.chain.steering, options.steering);

  // The QMF history has stood still for as long as the input came as bands.
  const bool samples_resume = engine.call.band_input != nullptr && call.band_input == nullptr;
  // Must follow the comparison with the previous call above and precede the commit, which reads
  // the channel count from here.
  engine.call = call;
  // The commit stands first because it has to run even when resuming samples alone would force the
  // restart.
  if (try_commit(engine, options.mode_word) || samples_resume) restart_analysis(engine);

  const OutputModeParams& output = engine.params.output.committed;
  return output.has_matrix ? output.matrix_outputs : oru_get_output_channels(output.mode);
}

}  // namespace

uint32_t oru_prepare(OruInstance* instance, uint32_t blocks, const BufferDescriptor& input,
                     const OruCallOptions& options) {
  PreparedCall call;
  call.blocks = blocks;
  call.channels = input.channels;
  call.input = input;
  return prepare(*instance, call, options);
}

uint32_t oru_prepare_alt(OruInstance* instance, const FrameBuffer& input,
                         const OruCallOptions& options) {
  if (input.slots % kSlots != 0 || input.bins < instance->rate->qmf_bands()) return 0;
  PreparedCall call;
  call.blocks = input.slots / kSlots;
  call.channels = input.channels;
  // Only the pointer is kept, so the caller's bands must stay valid until the call has been
  // processed.
  call.band_input = &input;
  return prepare(*instance, call, options);
}

}  // namespace qel
