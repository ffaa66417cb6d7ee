// Scores a feature vector with one boosted model per class, and a fifth for mixed soundtracks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "modules/spatial/classifier/decision.h"
#include "modules/spatial/classifier/feature_stage.h"
#include "modules/spatial/classifier/models.h"

namespace qel {

// In the order of scoring; of equal scores, the earlier wins.
inline constexpr std::array kKvScoredClasses = {KvClass::kSpeech, KvClass::kMusic,
                                                KvClass::kEffects, KvClass::kNoise};

// What the secondary model sees: the features, a gap that no model reads, and the confidences of
// the scored classes.
inline constexpr uint32_t kKvConfidenceInputs = 292;
using KvExtendedVector = std::array<float, kKvConfidenceInputs + kKvScoredClasses.size()>;

// Every input of a model is halved.
inline constexpr float kKvInputScale = 0.5f;

struct KvClassifier {
  std::array<const KvModel*, kKvScoredClasses.size()> models{};
  const KvModel* secondary = nullptr;
  KvClock clock;
};

void kv_classifier_init(KvClassifier& classifier, KvRateIndex rate);

// Once per slot, after the feature stage. When a decision is due, it halves `features` in place and
// scores them.
void kv_classifier_process(KvClassifier& classifier, KvFeatureVector& features,
                           KvDecision& decision, KvExtendedVector& scratch);

// The two steps of a decision, on halved features.
void kv_classify(const KvClassifier& classifier, const KvFeatureVector& features,
                 KvDecision& decision);
void kv_classify_secondary(const KvModel& model, const KvFeatureVector& features,
                           KvDecision& decision, KvExtendedVector& scratch);

void kv_extend_vector(const KvFeatureVector& features, const KvDecision& decision,
                      KvExtendedVector& extended);

// The score is the sum of the model's votes divided by 64.
KvVerdict kv_model_verdict(const KvModel& model, std::span<const float> inputs);

// e^(16 z), for |z| <= 1. Beyond about 2^21 and 2^-21 the exponent stops following.
SplitFloat kv_exp_approx(float z);

}  // namespace qel
