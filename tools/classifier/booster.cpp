#include "tools/classifier/booster.h"

#include <algorithm>
#include <cmath>

#include "blocks/float_bits.h"

namespace qel {
namespace {

// The part of Newton's step that a new stump takes.
constexpr double kLearningRate = 0.6;
// The weight of the contest between the models, beside each model's own yes or no.
constexpr float kRivalry = 8.0f;
// An example counts in that contest by p / (p + this), with p the chance that its class is given.
// Hopeless ones, such as a drone in an album or a chime among the effects, then do not bend the
// rest.
constexpr float kFairChance = 0.6f;
constexpr float kLogitLimit = 30.0f;

Slope logistic_slope(bool wanted, float chance, float weight) {
  return {weight * ((wanted ? 1.0f : 0.0f) - chance), weight * chance * (1.0f - chance)};
}

// A model in training. Its bias is free, and becomes stumps at the end.
struct Learner {
  KvModel* model;
  double bias = 0.0;
  std::vector<float> logits;
  std::vector<float> odds;

  float logit_per_vote() const { return -4.0f * model->gain; }
  // A model has no term for a bias, but a stump whose threshold lies below all values is one.
  uint32_t bias_stumps() const { return static_cast<uint32_t>(std::abs(bias) / kMostWeight) + 1; }
  bool is_full() const { return model->count + bias_stumps() >= kKvMaxStumps; }
};

class Booster {
 public:
  Booster(const Examples& examples, std::span<KvModel> models)
      : examples_(examples), search_(examples.columns), slopes_(size()), votes_(size()) {
    for (KvModel& model : models) {
      Learner& learner =
          learners_.emplace_back(Learner{&model, 0.0, std::vector(size(), -model.offset / 8.0f),
                                         std::vector(size(), std::exp(-model.offset / 8.0f))});
      for (const KvStump& stump : std::span(model.stumps).first(model.count)) {
        cast_votes(stump);
        add_votes(learner, stump.weight, 0.0);
      }
    }
  }

  void run() {
    for (uint32_t round = 0; round < kKvMaxStumps; ++round) {
      for (Learner& learner : learners_) {
        if (!learner.is_full()) add_stump(learner);
      }
    }
    for (Learner& learner : learners_) write_bias(learner);
  }

 private:
  size_t size() const { return examples_.targets.size(); }

  void measure_slopes(size_t model) {
    const std::vector<float>& odds = learners_[model].odds;
    for (size_t i = 0; i < size(); ++i) {
      slopes_[i] = logistic_slope(examples_.targets[i] == model, odds[i] / (1.0f + odds[i]),
                                  examples_.weights[i]);
    }
    if (learners_.size() > 1) add_contest(model);
  }

  void add_contest(size_t model) {
    for (size_t i = 0; i < size(); ++i) {
      float all_odds = 0.0f;
      for (const Learner& rival : learners_) all_odds += rival.odds[i];
      const float chance = learners_[examples_.targets[i]].odds[i] / all_odds;
      const Slope slope =
          logistic_slope(examples_.targets[i] == model, learners_[model].odds[i] / all_odds,
                         examples_.weights[i] * kRivalry * chance / (chance + kFairChance));
      slopes_[i].descent += slope.descent;
      slopes_[i].curvature += slope.curvature;
    }
  }

  void cast_votes(const KvStump& stump) {
    const std::vector<float>& values = examples_.columns[stump.feature];
    const float slope = stump.scale * pow2(17 - stump.shift);
    for (size_t i = 0; i < size(); ++i) {
      votes_[i] = std::clamp((values[i] - stump.threshold) * slope, -1.0f, 1.0f);
    }
  }

  void add_votes(Learner& learner, float weight, double bias) {
    learner.bias += bias;
    for (size_t i = 0; i < size(); ++i) {
      learner.logits[i] +=
          learner.logit_per_vote() * (weight * votes_[i] + static_cast<float>(bias));
      learner.odds[i] = std::exp(std::clamp(learner.logits[i], -kLogitLimit, kLogitLimit));
    }
  }

  // Gives a new stump a part of Newton's step as its weight, and moves the bias with it.
  void fit_weight(Learner& learner, KvStump& stump) {
    cast_votes(stump);
    VoteSums sums;
    VoteSums constant;
    for (size_t i = 0; i < size(); ++i) {
      const auto [descent, curvature] = slopes_[i];
      const float vote = votes_[i];
      sums = {sums.descent + descent * vote, sums.mean + curvature * vote,
              sums.curvature + curvature * vote * vote};
      constant.descent += descent;
      constant.curvature += curvature;
    }
    const VoteSums centred = sums.centred(constant);
    const double step = centred.descent / (centred.curvature + 1.0) / learner.logit_per_vote();
    stump.weight = std::clamp(static_cast<float>(kLearningRate * step), kLeastWeight, kMostWeight);
    const double bias_step = kLearningRate * constant.descent / learner.logit_per_vote();
    add_votes(learner, stump.weight, (bias_step - stump.weight * sums.mean) / constant.curvature);
  }

  void add_stump(Learner& learner) {
    measure_slopes(&learner - learners_.data());
    KvStump& stump = learner.model->stumps[learner.model->count++];
    stump = search_.best_stump(slopes_, random_);
    fit_weight(learner, stump);
  }

  static void write_bias(Learner& learner) {
    constexpr uint16_t kNeverNegativeInput = 2;
    KvModel& model = *learner.model;
    const double share = std::abs(learner.bias) / (kKvMaxStumps - model.count);
    std::fill(model.stumps.begin() + model.count, model.stumps.end(),
              KvStump{kNeverNegativeInput, 0, learner.bias < 0.0 ? -0.5f : 0.5f,
                      std::clamp(static_cast<float>(share), kLeastWeight, kMostWeight), -0.25f});
    model.count = kKvMaxStumps;
  }

  const Examples& examples_;
  RampSearch search_;
  std::vector<Learner> learners_;
  std::vector<Slope> slopes_;
  std::vector<float> votes_;
  std::mt19937 random_{1};
};

}  // namespace

void boost_models(const Examples& examples, std::span<KvModel> models) {
  Booster(examples, models).run();
}

}  // namespace qel
