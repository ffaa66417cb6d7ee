// An instance's life cycle, and the queries that need no processing.
#include "engine/instance.h"

#include "blocks/arena.h"
#include "blocks/vector.h"

namespace qel {
namespace {

// Reserves `size` bytes and, unless the arena only measures, creates an object in them.
template <typename Create>
auto* carve_object(Arena& arena, size_t size, Create create) {
  void* memory = arena.bytes(size);
  return memory != nullptr ? create(memory) : nullptr;
}

template <typename Create>
auto carve_restartable(Arena& arena, size_t size, Create create) {
  void* memory = arena.bytes(size);
  auto* object = memory != nullptr ? create(memory) : nullptr;
  return Restartable<std::remove_pointer_t<decltype(object)>>{memory, object};
}

Modules carve_modules(Arena& arena, const OruSettings& settings, const RateConfig& rate) {
  const uint32_t inputs = max_input_channels(settings);
  Modules modules;
  modules.analysis =
      carve_restartable(arena, analysis_bank_query_mem(rate, inputs),
                        [&](void* memory) { return analysis_bank_create(memory, rate, inputs); });
  modules.output_stage = carve_object(arena, output_stage_query_mem(rate), [&](void* memory) {
    return output_stage_create(memory, rate);
  });
  modules.band_meter = carve_object(arena, band_meter_query_mem(),
                                    [&](void* memory) { return band_meter_create(memory, rate); });
  return modules;
}

OruInstance* carve(Arena& arena, const OruSettings& settings, const RateConfig& rate) {
  auto* engine = arena.create<OruInstance>();
  const Modules modules = carve_modules(arena, settings, rate);
  if (engine != nullptr) engine->modules = modules;
  return engine;
}

}  // namespace

size_t module_scratch_size(const OruSettings&, const RateConfig& rate) {
  return std::max({
      analysis_bank_query_scratch(rate),
      mix_query_scratch(kMaxChannels, kMaxChannels, rate.hybrid_bins()),
      output_stage_query_scratch(rate),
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
  if (profile_has_regulator(settings.profile)) engine->settings.profile = EngineProfile::kFull;
  engine->rate = rate;
  engine->module_scratch_size = module_scratch_size(settings, *rate);
  lock_init(engine->lock);
  oru_commit(*engine);
  return engine;
}

void oru_close(OruInstance* instance) {
  const Modules& modules = instance->modules;
  analysis_bank_close(*modules.analysis);
  if (modules.output_stage != nullptr) output_stage_close(*modules.output_stage);
  lock_delete(instance->lock);
}

const char* oru_get_version() { return "2.5.1-P1.0"; }

uint32_t oru_get_output_channels(ProcessingMode mode) {
  constexpr uint32_t kChannels[] = {1, 2, 2, 6, 6, 8, 8, 10, 2, 2, 6, 8};
  const auto index = static_cast<uint32_t>(mode);
  return index < std::size(kChannels) ? kChannels[index] : 2;
}

uint32_t oru_get_input_channels(const OruInstance* instance) { return instance->call.channels; }

uint32_t oru_get_max_channels(const OruInstance* instance) {
  return max_input_channels(instance->settings);
}

uint32_t oru_get_latency(bool long_block) { return long_block ? 1761 : 737; }

uint32_t oru_get_tail_frames(uint32_t sample_rate, bool long_block) {
  const RateConfig* rate = rate_config_lookup(sample_rate);
  const uint32_t block_length = rate != nullptr ? rate->block_length : 1024;
  return (long_block ? 8 : 4) * block_length;
}

}  // namespace qel
