/*
 * Tests the classifier module through its create, init, process and free calls, without an engine
 * around it. ModuleRig owns the caller's memory and returns the five steering values of each block
 * as an array. The tests cover the module's life cycle, its agreement with front end, features and
 * models run separately beside it, the range of its output at extreme levels, and whether it
 * recognises synthetic signals of each class.
 */
#include <gtest/gtest.h>

#include <optional>

#include "modules/spatial/classifier/classifier.h"
#include "modules/spatial/classifier/front_end.h"
#include "modules/spatial/classifier/scoring.h"
#include "tests/modules/spatial/classifier/fixtures.h"
#include "tests/support/frames.h"

namespace qel::test {
namespace {

using Steering = std::array<float, 5>;

struct ModuleRig {
  explicit ModuleRig(uint32_t rate) : module(*kv_create({.sample_rate = rate}, memory.get())) {}

  Steering process(const FrameBuffer& frame) {
    // No valid steering value is negative, so a field that kv_process() left unwritten would show
    // up as -1.
    KvSteering s = {-1, -1, -1, -1, -1};
    kv_process(module, frame, s, scratch.get());
    return {s.leveler, s.tqa, s.dialog_enhancer, s.surround_compressor, s.virtualizer};
  }

  // Members are initialised in the order of declaration, so memory has to stand before module:
  // kv_create() builds the module inside it.
  CallerMemory memory{kv_query_mem(), 1};
  CallerMemory scratch{kv_query_scratch(), 1};
  KvModule& module;
};

TEST(Classifier, RestsWhileDisabledAndStartsAfreshWithADecisionInBlock21) {
  ModuleRig rig(48000);
  TestFrame frame(2);
  // The second life reuses the module after kv_free(), which must put it back to the resting
  // values and restart the count of blocks.
  for (int life = 0; life < 2; ++life) {
    EXPECT_EQ(rig.process(frame), (Steering{1, 1, 0, 0, 1}));
    for (int block = 1; block <= 70; ++block) {
      kv_init(rig.module, true);  // Only the first of these may start anything.
      frame.fill_noise(0.01f, block);
      const Steering steering = rig.process(frame);
      // Until the first decision the enabled module holds a start value that differs from rest
      // only in its second field.
      ASSERT_EQ(steering == (Steering{1, 0, 0, 0, 1}), block < 21) << block;
      // Decisions fall in blocks 21, 41 and 61. Block 1 also leaves a remainder of 1 and has to be
      // excluded.
      ASSERT_EQ(kv_last_decision(rig.module).is_new, block > 1 && block % 20 == 1) << block;
    }
    kv_free(rig.module);
  }
}

// In each slot the stages run in turn, so that a decision scores the features completed in its own
// slot, with the models of the rate.
TEST(Classifier, ScoresTheFeaturesOfItsOwnSlot) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    ModuleRig rig(rate);
    kv_init(rig.module, true);
    const KvRateIndex index = kv_rate_index(rate);
    KvFrontEnd front;
    KvBandFrame bands;
    KvFeatures features;
    kv_features_init(features, index);
    TestFrame frame(6);
    int decisions = 0;
    for (uint32_t block = 1; block <= 45; ++block) {
      frame.fill_noise(0.01f * static_cast<float>(1 + block % 7), block);
      // The vector is copied in the slot where it falls due, because later slots of the same block
      // go on changing the features.
      std::optional<KvFeatureVector> due;
      for (uint32_t slot = 0; slot < frame.slots; ++slot) {
        kv_front_process(front, frame, slot, bands);
        kv_features_process(features, bands);
        if (features.clock.decision_due()) due = features.vector;
      }
      rig.process(frame);
      const KvDecision decision = kv_last_decision(rig.module);
      ASSERT_EQ(decision.is_new, due.has_value()) << block;
      if (!due) continue;
      ++decisions;
      // The models score halved features, so the reference has to halve them too for the scores to
      // match exactly.
      for (float& feature : *due) feature *= 0.5f;
      const std::pair<KvClass, const KvModel*> kScored[] = {
          {KvClass::kSpeech, &kKvSpeechModels[index]},
          {KvClass::kMusic, &kKvMusicModels[index]},
          {KvClass::kEffects, &kKvEffectsModels[index]},
          {KvClass::kNoise, &kKvNoiseModels[index]}};
      for (const auto& [id, model] : kScored) {
        EXPECT_EQ(decision[id].score, kv_model_verdict(*model, *due).score) << block;
      }
    }
    // Blocks 21 and 41 of the 45 bring a decision; without this count, a run with none would pass.
    EXPECT_EQ(decisions, 2);
  }
}

TEST(Classifier, SteersWithinRangeWhateverTheLevel) {
  ModuleRig rig(32000);
  kv_init(rig.module, true);
  TestFrame frame(6);
  // Squaring 1e30 overflows a float and squaring 1e-30 underflows to zero. One module runs through
  // all levels, so an infinity or NaN caught in its state would still show in the later ones.
  for (const float level : {0.0f, 1e-30f, 4096.0f, 1e-20f, 1.0f, 1e30f, 0.0f}) {
    for (uint32_t block = 0; block < 150; ++block) {
      frame.fill_noise(block % 9 < 5 ? level : 0.0f, block + 1);
      for (const float value : rig.process(frame)) {
        // Written as comparisons that must hold, this fails for NaN as well.
        ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value << " at " << level;
      }
    }
  }
}

// This fails when the features and the models have drifted apart.
TEST(Classifier, KnowsEachClassAtEachRate) {
  for (const uint32_t rate : {32000, 44100, 48000}) {
    const size_t length = 4 * rate;
    const std::pair<Signal, KvClass> kCases[] = {
        {babble(length, rate, -24), KvClass::kSpeech},
        {tune(length, rate), KvClass::kMusic},
        {gunfire(length, rate), KvClass::kEffects},
        {pink_noise(length, -30), KvClass::kNoise},
        {mixed(sine(length, 50, rate, 0.05), sine(length, 150, rate, 0.02)), KvClass::kNoise},
        {Signal(length), KvClass::kNoise}};
    // Each signal gets a new module, so no score carries over from the class before.
    for (const auto& row : kCases) {
      ModuleRig rig(rate);
      kv_init(rig.module, true);
      size_t samples = 0, blocks = 0, right = 0;
      through_filter_bank({row.first}, rate, [&](FrameSet& frames) {
        rig.process(frames.main);
        // The first 1.2 s are not counted, which gives the decisions time to settle; at 48000 Hz
        // that skips 224 blocks of 256 samples.
        if ((samples += 256) < 1.2 * rate) return;
        ++blocks;
        right += kv_last_decision(rig.module).best == row.second;
      });
      // More than 70 % of the counted blocks must name the right class. The strict comparison also
      // fails if no block was counted.
      EXPECT_GT(right, 0.7 * blocks) << "case " << &row - kCases << " at " << rate;
    }
  }
}

}  // namespace
}  // namespace qel::test
