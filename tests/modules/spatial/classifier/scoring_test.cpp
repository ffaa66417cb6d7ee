#include "modules/spatial/classifier/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/signals.h"

namespace qel::test {
namespace {

using enum KvClass;

// Votes `weight` for feature 5 above 0.11, and the opposite below 0.09.
KvModel one_stump(float weight, uint16_t feature = 5) {
  return {1, -0.5f, 0.0f, {{{feature, 10, 0.78125f, weight, 0.1f}}}};
}

void for_each_model(const std::function<void(const KvModel&, bool secondary)>& check) {
  for (const auto* models :
       {&kKvSpeechModels, &kKvMusicModels, &kKvEffectsModels, &kKvNoiseModels, &kKvMixedModels}) {
    for (const KvModel& model : *models) check(model, models == &kKvMixedModels);
  }
}

TEST(ClassifierModels, StayWithinTheirFormat) {
  for_each_model([](const KvModel& model, bool secondary) {
    ASSERT_EQ(model.count, kKvMaxStumps);
    double weights = 0;
    for (const auto& [feature, shift, scale, weight, threshold] : model.stumps) {
      ASSERT_TRUE((feature >= 2 && feature < 262) ||
                  (secondary && feature >= 292 && feature < 295));
      ASSERT_LE(shift, 11);
      ASSERT_TRUE(std::abs(scale) >= 0.27f && std::abs(scale) <= 0.998f) << scale;
      ASSERT_TRUE(weight >= 0.0118f && weight <= 0.8994f) << weight;
      ASSERT_TRUE(threshold >= -0.324f && threshold <= 0.398f) << threshold;
      weights += weight;
    }
    EXPECT_LT(weights, 64) << "a score could leave -1..1";
  });
}

TEST(ClassifierScoring, ScoreIsTheSumOfSoftVotesAndConfidenceItsLogistic) {
  for_each_model([](const KvModel& model, bool) {
    for (uint32_t seed = 1; seed < 8; ++seed) {
      Signal inputs = white_noise(296, 0.02f * seed, seed);
      for (float& input : inputs) input = std::abs(input);
      double votes = 0;
      for (const KvStump& s : model.stumps) {
        const double slope = std::ldexp(s.scale, 17 - s.shift);
        votes += s.weight * std::clamp((inputs[s.feature] - s.threshold) * slope, -1.0, 1.0);
      }
      const KvVerdict verdict = kv_model_verdict(model, inputs);
      EXPECT_NEAR(verdict.score, votes / 64, 1e-6);
      EXPECT_NEAR(verdict.confidence, 1 / (1 + std::exp(4 * model.gain * votes + model.offset / 8)),
                  2e-5);
    }
  });
}

TEST(ClassifierScoring, ConfidenceIsLogisticOverItsWholeRange) {
  KvFeatureVector features{};
  features[5] = 1.0f;
  for (float votes = -20.0f; votes <= 20.0f; votes += 0.125f) {
    ASSERT_NEAR(kv_model_verdict(one_stump(votes), features).confidence,
                1 / (1 + std::exp(-2.0 * votes)), 2e-6)
        << votes;
  }
}

TEST(ClassifierScoring, TheHighestScoreWinsAndOnlySpeechAndMusicGetASecondOpinion) {
  const struct {
    std::array<float, 4> weights;
    KvClass best;
  } kCases[] = {{{1, 1, 1, 1}, kSpeech},
                {{-1, 2, 2, 0}, kMusic},
                {{-3, -3, -2, -2}, kEffects},
                {{1, 2, 3, 4}, kNoise}};
  KvFeatureVector features{};
  features[5] = 1.0f;
  const KvModel on_music = one_stump(1.0f, kKvConfidenceInputs + 1);
  for (const auto& [weights, best] : kCases) {
    const KvModel models[] = {one_stump(weights[0]), one_stump(weights[1]), one_stump(weights[2]),
                              one_stump(weights[3])};
    const KvClassifier classifier = {{&models[0], &models[1], &models[2], &models[3]}, nullptr, {}};
    KvDecision decision;
    KvExtendedVector scratch;
    scratch.fill(std::numeric_limits<float>::quiet_NaN());
    kv_classify(classifier, features, decision);
    kv_classify_secondary(on_music, features, decision, scratch);
    EXPECT_EQ(decision.best, best);
    EXPECT_EQ(decision[kEffects].score, weights[2] / 64);
    const bool asked = best == kSpeech || best == kMusic;
    EXPECT_NEAR(decision.secondary.confidence, asked ? 0.8808f : 0.5f, 1e-4f);

    KvFeatureVector impossible = features;
    impossible[0] = -0.002f;
    kv_classify(classifier, impossible, decision);
    EXPECT_EQ(decision.best, kUnscored);
    EXPECT_EQ(decision[best].confidence, 0.0f);
  }
}

TEST(ClassifierScoring, DecidesInSlot81AndEvery80thOnHalvedFeatures) {
  KvClassifier classifier;
  kv_classifier_init(classifier, kKv44100);
  KvFeatureVector features;
  features.fill(0.08f);
  KvExtendedVector scratch;
  KvDecision decision;
  std::vector<int> slots;
  for (int slot = 1; slot <= 250; ++slot) {
    kv_classifier_process(classifier, features, decision, scratch);
    if (decision.is_new) slots.push_back(slot);
  }
  EXPECT_EQ(slots, (std::vector{81, 161, 241}));
  EXPECT_EQ(features.back(), 0.01f);
  EXPECT_EQ(decision[kMusic].score, kv_model_verdict(kKvMusicModels[1], features).score);
}

}  // namespace
}  // namespace qel::test
