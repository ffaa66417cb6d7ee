// An instance's life cycle, and the queries that need no processing.
#include "engine/instance.h"

#include "blocks/arena.h"
#include "blocks/vector.h"

namespace qel {
namespace {

// Reserves `size` bytes and, unless the arena only measures, creates an object in them.
template <typename T, typename Create>
void carve_object(Arena& arena, T*& object, size_t size, Create create) {
  // While the arena only measures, bytes() gives null, so `create` does not run and `object` stays
  // null.
  if (void* memory = arena.bytes(size)) object = create(memory);
}

// Keeps the raw memory beside the object, so that the module can later be created again in place
// without the arena.
template <typename T, typename Create>
void carve_object(Arena& arena, Restartable<T>& object, size_t size, Create create) {
  if (void* memory = arena.bytes(size)) object = {memory, create(memory)};
}

void carve_input_modules(Arena& arena, Modules& modules, const OruSettings& settings,
                         const RateConfig& rate) {
  // An input with object metadata may have more channels than kMaxChannels, so the bank is sized
  // for the larger count.
  const uint32_t inputs = max_input_channels(settings);
  carve_object(arena, modules.analysis, analysis_bank_query_mem(rate, inputs),
               [&](void* memory) { return analysis_bank_create(memory, rate, inputs); });
  if (settings.renderer_inputs > 0) {
    carve_object(arena, modules.renderer, renderer_query_mem(settings.renderer_inputs),
                 [&](void* memory) { return renderer_create(memory, settings.renderer_inputs); });
  }
  carve_object(arena, modules.surround_decoder, surround_decoder_query_mem(),
               surround_decoder_create);
  // The classifier gets the processing rate because at 96000 and 192000 Hz the modules see only
  // the 64 bands of 48000 Hz. oru_init still has to call kv_init on it.
  if (!settings.kv_off) {
    carve_object(arena, modules.classifier, kv_query_mem(), [&](void* memory) {
      return kv_create({.sample_rate = rate.processing_rate}, memory);
    });
  }
}

void carve_band_modules(Arena& arena, Modules& modules, const OruSettings& settings,
                        const RateConfig& rate) {
  if (profile_has_surround_compressor(settings.profile)) {
    carve_object(
        arena, modules.surround_compressor, surround_compressor_query_mem(),
        [&](void* memory) { return surround_compressor_init(rate.processing_rate, memory); });
  }
  carve_object(arena, modules.dialog_enhancer, dialog_enhancer_query_mem(),
               [&](void* memory) { return dialog_enhancer_init(rate.processing_rate, memory); });
  carve_object(arena, modules.volume, volume_query_mem(),
               [&](void* memory) { return volume_init(*rate.volume, memory); });
}

void carve_virtualizers(Arena& arena, Modules& modules, const OruSettings& settings,
                        const RateConfig& rate) {
  if (profile_has_virtualizers(settings.profile)) {
    carve_object(arena, modules.headphones, headphone_virtualizer_query_mem(),
                 headphone_virtualizer_create);
    carve_object(arena, modules.speakers, speaker_virtualizer_query_mem(),
                 speaker_virtualizer_create);
  }
  // Without long_block the virtual bass and the upper band delay both stay null and take no
  // memory.
  if (!settings.long_block) return;
  carve_object(arena, modules.virtual_bass, virtual_bass_query_mem(), virtual_bass_state_create);
  // At 96000 Hz a block of 512 samples in four slots gives 128 bands, of which the modules see 64;
  // the delay is for the bins above theirs.
  if (rate.upper_bins() > 0)
    modules.upper_band_delay = upper_band_delay_carve(arena, rate.upper_bins());
}

void carve_output_modules(Arena& arena, Modules& modules, const OruSettings& settings,
                          const RateConfig& rate) {
  // Exactly one of `regulator` and `output_stage` is reserved, as the regulator brings its own
  // output stage. Users have to test which pointer is set.
  if (profile_has_regulator(settings.profile)) {
    carve_object(arena, modules.regulator, output_stage_reg_query_mem(rate),
                 [&](void* memory) { return output_stage_create_with_regulator(memory, rate); });
  } else {
    carve_object(arena, modules.output_stage, output_stage_query_mem(rate),
                 [&](void* memory) { return output_stage_create(memory, rate); });
  }
  if (profile_has_audio_optimizer(settings.profile)) {
    carve_object(arena, modules.audio_optimizer, audio_optimizer_query_mem(),
                 [&](void* memory) { return audio_optimizer_create(*rate.layout, memory); });
  }
  carve_object(arena, modules.band_meter, band_meter_query_mem(),
               [&](void* memory) { return band_meter_create(memory, rate); });
}

// Must run before oru_commit takes the parameters up.
void init_parameters(Parameters& params, const RateConfig& rate) {
  volume_params_init(params.volume, *rate.layout);
  bass_enhancer_init(params.bass_enhancer, *rate.layout);
  bass_extraction_init(params.bass_extraction);
  virtual_bass_params_init(params.virtual_bass, rate.processing_rate);
  regulator_params_init(params.regulator, *rate.layout);
  geq_init(params.equalizer, *rate.layout);
  process_optimizer_init(params.process_optimizer, *rate.layout);
}

// Runs once to measure and once to place. Both passes must reserve the same things in the same
// order, so the reservations may depend only on `settings` and `rate`, and oru_query_mem and
// oru_init need equal settings.
OruInstance* carve(Arena& arena, const OruSettings& settings, const RateConfig& rate) {
  auto* engine = arena.create<OruInstance>();
  // Collected in a local because `engine` is null while measuring, yet the modules' sizes must
  // still be counted.
  Modules modules;
  carve_input_modules(arena, modules, settings, rate);
  carve_band_modules(arena, modules, settings, rate);
  carve_virtualizers(arena, modules, settings, rate);
  carve_output_modules(arena, modules, settings, rate);
  if (engine != nullptr) engine->modules = modules;
  return engine;
}

}  // namespace

// Takes the largest need, not the sum, so modules must not hold this memory at the same time:
// needs of 3000, 8000 and 5000 bytes give 8000. The mix counts at its widest, kMaxChannels in and
// out.
size_t module_scratch_size(const OruSettings& settings, const RateConfig& rate) {
  return std::max({
      analysis_bank_query_scratch(rate),
      kv_query_scratch(),
      surround_decoder_query_scratch(),
      volume_query_scratch(),
      settings.long_block ? virtual_bass_query_scratch() : 0,
      mix_query_scratch(kMaxChannels, kMaxChannels, rate.hybrid_bins()),
      profile_has_regulator(settings.profile) ? output_stage_reg_query_scratch(rate)
                                              : output_stage_query_scratch(rate),
  });
}

size_t oru_query_mem(const OruSettings& settings) {
  const RateConfig* rate = rate_config_lookup(settings.sample_rate);
  return rate != nullptr ? Arena::measure(carve, settings, *rate) : 0;
}

OruInstance* oru_init(const OruSettings& settings, void* memory) {
  const RateConfig* rate = rate_config_lookup(settings.sample_rate);
  if (rate == nullptr) return nullptr;
  vec_lib_init();

  OruInstance* engine = Arena::place(memory, carve, settings, *rate);
  engine->settings = settings;
  // An unknown profile, say 7, is neither kNoRegulator nor kBasic, so carve has already given it
  // the regulator. Storing kFull lets later code compare with the named values.
  if (profile_has_regulator(settings.profile)) engine->settings.profile = EngineProfile::kFull;
  engine->rate = rate;
  engine->module_scratch_size = module_scratch_size(settings, *rate);
  lock_init(engine->lock);
  if (engine->modules.classifier != nullptr) kv_init(*engine->modules.classifier, true);
  init_parameters(engine->params, *rate);
  // Comes last because it needs the rate, the modules and the default parameters. The lock is not
  // taken here, since nothing may run beside oru_init.
  oru_commit(*engine);
  return engine;
}

// Frees nothing, since the memory is the caller's. The null tests mirror the choices made in
// carve; the analysis bank is there under all settings.
void oru_close(OruInstance* instance) {
  const Modules& modules = instance->modules;
  analysis_bank_close(*modules.analysis);
  if (modules.output_stage != nullptr) output_stage_close(*modules.output_stage);
  if (modules.regulator != nullptr) output_stage_reg_close(*modules.regulator);
  if (modules.virtual_bass != nullptr) virtual_bass_close(*modules.virtual_bass);
  if (modules.classifier != nullptr) kv_free(*modules.classifier);
  lock_delete(instance->lock);
}

const char* oru_get_version() { return "2.5.1-P1.0"; }

uint32_t oru_get_output_channels(ProcessingMode mode) {
  // Indexed by the mode's value, so the order must follow the enum: kSurround71Heights is 7 and
  // gives 10. A custom matrix does not change the result.
  constexpr uint32_t kChannels[] = {1, 2, 2, 6, 6, 8, 8, 10, 2, 2, 6, 8};
  const auto index = static_cast<uint32_t>(mode);
  return index < std::size(kChannels) ? kChannels[index] : 2;
}

uint32_t oru_get_input_channels(const OruInstance* instance) { return instance->call.channels; }

uint32_t oru_get_max_channels(const OruInstance* instance) {
  return max_input_channels(instance->settings);
}

// The difference, 1761 - 737 = 1024, is four blocks of 256 samples.
uint32_t oru_get_latency(bool long_block) { return long_block ? 1761 : 737; }

uint32_t oru_get_tail_frames(uint32_t sample_rate, bool long_block) {
  const RateConfig* rate = rate_config_lookup(sample_rate);
  // An unsupported rate counts as having the longest block. At 48000 Hz the result is 4 * 256 =
  // 1024, or 2048 with long_block.
  const uint32_t block_length = rate != nullptr ? rate->block_length : 1024;
  return (long_block ? 8 : 4) * block_length;
}

}  // namespace qel
