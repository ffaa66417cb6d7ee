/*
 * Makes pending parameter changes take effect together. oru_commit does nothing unless the dirty
 * flag is set; otherwise it commits group after group and clears the flag at the end. Groups that
 * serve only some configurations are committed only if the profile or the long block setting calls
 * for them.
 */
#include "engine/instance.h"

namespace qel {
namespace {

// Without a source of steering values, the switches stay off.
void kv_steering_commit(OruInstance& engine) {
  // Only kv_off together with internal steering blocks the switches. The pending ones are kept, so
  // a later commit can still bring them in.
  const bool available = !engine.settings.kv_off || !engine.call.internal_steering;
  auto& switches = engine.params.steering;
  switches.committed = available ? switches.pending : KvSteeringSwitches{};
}

void commit_regulator_stage(OruInstance& engine) {
  geq_commit(engine.params.equalizer);
  bass_enhancer_commit(engine.params.bass_enhancer);
  regulator_commit(engine.params.regulator, engine.regulator_meters);
  audio_optimizer_commit(*engine.modules.audio_optimizer);
}

}  // namespace

void oru_commit(OruInstance& engine) {
  Parameters& params = engine.params;
  if (!params.dirty) return;
  const BandLayout& layout = *engine.rate->layout;

  // Makes final_mix rebuild its descriptor even if the same channels are silent as before.
  if (params.output.commit()) engine.chain.output_mix_stale = true;
  params.surround_decoder.commit();
  bass_extraction_commit(params.bass_extraction, layout);
  surround_compressor_commit(params.surround_compressor);
  dialog_enhancer_commit(params.dialog, *engine.modules.dialog_enhancer);
  kv_steering_commit(engine);
  if (profile_has_virtualizers(engine.settings.profile))
    speaker_angles_commit(params.speaker_angles);
  if (profile_has_regulator(engine.settings.profile)) commit_regulator_stage(engine);
  height_filter_commit(params.height_filter);
  gain_params_commit(params.gains);
  if (engine.settings.long_block)
    virtual_bass_commit(params.virtual_bass, *engine.modules.virtual_bass);
  volume_params_commit(params.volume, layout);
  process_optimizer_commit(params.process_optimizer, layout);

  params.dirty = false;
}

}  // namespace qel
