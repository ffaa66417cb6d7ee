/*
 * Turns a feature vector into class verdicts. The process call runs once per slot, and only in a
 * slot where a decision is due does it scale the features, score each class model, pick the best
 * and then ask the secondary model, which also sees the confidences just found. In other slots the
 * previous decision stands with is_new cleared. A model's score is a sum of clamped votes, and the
 * confidence is a logistic curve over it.
 */
#include "modules/spatial/classifier/scoring.h"

#include <algorithm>

namespace qel {
namespace {

constexpr float kFullVote = 0x1p-6f;
constexpr float kLeastLogLevel = -0.0015625f;
constexpr int kExponentLimit = 21;

float stump_sum(const KvModel& model, std::span<const float> inputs) {
  float sum = 0.0f;
  for (const KvStump& stump : std::span(model.stumps).first(model.count)) {
    // The clamp at 2^-6 in place of 1 takes 2^6 out of the slope, hence 11 - shift where the
    // model's formula has 17 - shift. The sum returned is F / 64.
    const float slope = stump.scale * pow2(11 - stump.shift);
    // The vector clamp has no branch to mispredict, and turns NaN into a vote like any other.
    const Vec4 vote = (inputs[stump.feature] - stump.threshold) * slope;
    sum += clamp(vote, -kFullVote, kFullVote).first() * stump.weight;
  }
  return sum;
}

float confidence_of(const KvModel& model, float score) {
  // Works out to 4 * gain * F + offset / 8 in the exponent: 8 * y is a sixteenth of that, and
  // kv_exp_approx multiplies by 16. The clamp then bounds the exponent to -16..16.
  const float y = 2.0f * (model.gain * score) + model.offset * 0x1p-10f;
  const auto [mantissa, exponent] = kv_exp_approx(std::clamp(8.0f * y, -1.0f, 1.0f));
  return 1.0f / (1.0f + mantissa * pow2(exponent));
}

}  // namespace

// Gives e^(16 z) as mantissa * 2^exponent. For z = 0.125 there are 2.885 octaves: whole is 3, t is
// -0.0794, the mantissa is e^t / 2 = 0.4618 and the exponent 4, so 0.4618 * 16 = 7.389 = e^2.
SplitFloat kv_exp_approx(float z) {
  const float octaves = 32.0f * (z * 0.721347511f);
  const int whole = round_to_int(octaves);
  const float t = (octaves - static_cast<float>(whole)) * 0.693147182f;
  const float t2 = t * t;
  const float high_terms = ((0.00138888892f * t + 0.00833333377f) * t + 0.0416666679f) * (t2 * t2);
  // The small terms are added first and the 1 comes last, which keeps precision when t is near 0.
  const float expm1 = high_terms + ((0.5f * t2 + t) + t2 * t * 0.166666672f);
  const float mantissa = 0.5f * expm1 + 0.5f;
  if (whole > kExponentLimit) return {mantissa, kExponentLimit};
  return {mantissa, whole <= -kExponentLimit ? -kExponentLimit : whole + 1};
}

KvVerdict kv_model_verdict(const KvModel& model, std::span<const float> inputs) {
  const float score = stump_sum(model, inputs);
  return {confidence_of(model, score), score};
}

void kv_classify(const KvClassifier& classifier, const KvFeatureVector& features,
                 KvDecision& decision) {
  // The features must already be multiplied by kKvInputScale, as the limit is compared in that
  // scale. On this exit the verdicts are cleared, so none from an earlier decision lingers.
  if (features[KvLevels::kLogLevel] < kLeastLogLevel) {
    decision.classes = {};
    decision.best = KvClass::kUnscored;
    return;
  }
  decision.best = KvClass::kNone;
  float highest = -1.0f;
  for (size_t i = 0; i < kKvScoredClasses.size(); ++i) {
    const KvVerdict verdict = kv_model_verdict(*classifier.models[i], features);
    decision[kKvScoredClasses[i]] = verdict;
    // Ranks by score, not by confidence. A tie keeps the class that comes first in
    // kKvScoredClasses, and if no score exceeds -1 the best stays kNone.
    if (verdict.score > highest) {
      highest = verdict.score;
      decision.best = kKvScoredClasses[i];
    }
  }
}

void kv_extend_vector(const KvFeatureVector& features, const KvDecision& decision,
                      KvExtendedVector& extended) {
  std::copy(features.begin(), features.end(), extended.begin());
  for (size_t i = 0; i < kKvScoredClasses.size(); ++i) {
    // The confidences get the same scale as the features beside them, since one model reads both.
    extended[kKvConfidenceInputs + i] = kKvInputScale * decision[kKvScoredClasses[i]].confidence;
  }
}

void kv_classify_secondary(const KvModel& model, const KvFeatureVector& features,
                           KvDecision& decision, KvExtendedVector& scratch) {
  if (!decision.is_speech_or_music()) {
    // Neither for nor against: the secondary model is consulted only for speech or music, and
    // `scratch` stays as it was.
    decision.secondary = {.confidence = 0.5f, .score = 0.0f};
    return;
  }
  kv_extend_vector(features, decision, scratch);
  decision.secondary = kv_model_verdict(model, scratch);
}

void kv_classifier_init(KvClassifier& classifier, KvRateIndex rate) {
  // The models must stand in the order of kKvScoredClasses, because kv_classify pairs the two by
  // index. The clock starts over too, so the next decision is due in slot 81.
  classifier = {.models = {&kKvSpeechModels[rate], &kKvMusicModels[rate], &kKvEffectsModels[rate],
                           &kKvNoiseModels[rate]},
                .secondary = &kKvMixedModels[rate],
                .clock = {}};
}

void kv_classifier_process(KvClassifier& classifier, KvFeatureVector& features,
                           KvDecision& decision, KvExtendedVector& scratch) {
  classifier.clock.tick();
  decision.is_new = classifier.clock.decision_due();
  if (!decision.is_new) return;
  // Scales in place, so the caller has to compute the features anew before each decision; a vector
  // left from the last one would be scaled twice.
  for (float& feature : features) feature *= kKvInputScale;
  kv_classify(classifier, features, decision);
  // Must follow kv_classify, whose best class and confidences it reads.
  kv_classify_secondary(*classifier.secondary, features, decision, scratch);
}

}  // namespace qel
