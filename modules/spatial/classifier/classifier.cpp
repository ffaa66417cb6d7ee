/*
 * Runs the classifier slot by slot and turns its decisions into one steering record per block.
 * Each slot passes through front end, feature stage and scoring, whose decision feeds a peak hold;
 * the steering is read from that after the block's last slot. The caller queries the sizes,
 * creates the module in its own memory and then has to enable it with kv_init, because the
 * analyzer and the steering are set up only on that change.
 */
#include "modules/spatial/classifier/classifier.h"

#include "blocks/arena.h"
#include "modules/spatial/classifier/feature_stage.h"
#include "modules/spatial/classifier/front_end.h"
#include "modules/spatial/classifier/scoring.h"
#include "modules/spatial/classifier/steer.h"

namespace qel {

// These records live on between slots: the band frame is refilled only at the end of a period, and
// the features build up over many periods.
struct KvAnalyzer {
  KvFrontEnd front;
  KvBandFrame bands;
  KvFeatures features;
  KvClassifier classifier;
  KvDecision decision;
};

struct KvModule {
  KvAnalyzer analyzer;
  KvSteerState steer;
  KvConfig config;
  bool enabled = false;
  bool decided_in_block = false;
};

namespace {

// The front end and the feature stage count slots separately, so they must start again together.
// Otherwise the extractors would read the band frame out of step with its refills.
void kv_analyzer_init(KvAnalyzer& analyzer, const KvConfig& config) {
  analyzer.front = {.gain = config.input_gain, .exponent_offset = config.exponent_offset};
  analyzer.bands = {};
  kv_features_init(analyzer.features, kv_rate_index(config.sample_rate));
  kv_classifier_init(analyzer.classifier, kv_rate_index(config.sample_rate));
  analyzer.decision = {};
}

const KvDecision& kv_analyzer_process(KvAnalyzer& analyzer, const FrameBuffer& frame, uint32_t slot,
                                      KvExtendedVector& scratch) {
  kv_front_process(analyzer.front, frame, slot, analyzer.bands);
  kv_features_process(analyzer.features, analyzer.bands);
  kv_classifier_process(analyzer.classifier, analyzer.features.vector, analyzer.decision, scratch);
  return analyzer.decision;
}

// Measuring and placing share this function, so the size from kv_query_scratch matches what
// kv_process lays out.
KvExtendedVector* carve_scratch(Arena& arena) { return arena.scratch<KvExtendedVector>(1); }

}  // namespace

size_t kv_query_mem() { return Arena::size_of<KvModule>(); }

size_t kv_query_scratch() { return Arena::measure(carve_scratch); }

KvModule* kv_create(const KvConfig& config, void* memory) {
  auto* module = Arena::place_record<KvModule>(memory);
  module->config = config;
  return module;
}

// Enabling a module that already runs changes nothing. Disabling leaves the last decision
// readable.
void kv_init(KvModule& module, bool enable) {
  if (enable && !module.enabled) {
    kv_analyzer_init(module.analyzer, module.config);
    kv_steer_init(module.steer, module.config.sample_rate);
  }
  module.enabled = enable;
}

void kv_free(KvModule& module) { kv_init(module, false); }

void kv_process(KvModule& module, const FrameBuffer& frame, KvSteering& steering, void* scratch) {
  module.decided_in_block = false;
  if (!module.enabled) {
    steering = {};
    return;
  }
  KvExtendedVector& extended = *Arena::place(scratch, carve_scratch);
  for (uint32_t slot = 0; slot < frame.slots; ++slot) {
    const KvDecision& decision = kv_analyzer_process(module.analyzer, frame, slot, extended);
    kv_steer_peak_hold(module.steer, decision);
    module.decided_in_block |= decision.is_new;
  }
  steering = {.leveler = kv_steer_leveler(module.steer),
              .tqa = kv_steer_tqa(module.steer),
              .dialog_enhancer = kv_steer_dialog(module.steer),
              .surround_compressor = kv_steer_surround_compressor(module.steer),
              .virtualizer = kv_steer_virtualizer(module.steer)};
}

KvDecision kv_last_decision(const KvModule& module) {
  KvDecision decision = module.analyzer.decision;
  // The stored flag speaks for the last slot alone, so a decision made earlier in the block would
  // go unnoticed without this.
  decision.is_new = module.decided_in_block;
  return decision;
}

}  // namespace qel
