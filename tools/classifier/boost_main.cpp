// qel-boost RATE: reads training rows from standard input, and writes the rate's five models to
// standard output as KvModel records. A step of `./dev train`.

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "modules/spatial/classifier/scoring.h"
#include "tools/classifier/booster.h"

namespace qel {
namespace {

struct Row {
  KvFeatureVector features;
  float class_index;  // In the order of scoring.
  float class_weight;
  float mixed;         // 1 with effects under speech or music.
  float mixed_weight;  // 0 leaves the row out of the secondary model.
};

constexpr size_t kClasses = kKvScoredClasses.size();
using Models = std::array<KvModel, kClasses + 1>;

// No model reads the mean log level, nor the next feature, which is a constant.
constexpr uint32_t kFirstInput = 2;

// What is fixed before the training: speech, music, effects, noise and mixed, at each rate.
Models untrained_models(KvRateIndex rate) {
  constexpr KvPerRate<float> kGains[] = {{-0.514639258f, -0.512639999f, -0.513446271f},
                                         {-0.555356264f, -0.55087024f, -0.551508009f},
                                         {-0.539970517f, -0.545220494f, -0.528194249f},
                                         {-0.553935528f, -0.557730496f, -0.557302475f},
                                         {-0.550482512f, -0.550494254f, -0.542267025f}};
  constexpr KvPerRate<float> kOffsets[] = {{0.317856014f, 0.331847996f, 0.244368002f},
                                           {-0.499655992f, -0.553831995f, -0.815656006f},
                                           {0.0322160013f, 0.187775999f, -0.195424005f},
                                           {0.0211040005f, -0.114671998f, -0.306584001f},
                                           {0.151176006f, 0.542263985f, 0.331319988f}};
  Models models;
  for (size_t i = 0; i < models.size(); ++i)
    models[i] = {0, kGains[i][rate], kOffsets[i][rate], {}};
  if (rate == kKv48000) {
    models[0].count = 3;
    models[0].stumps = {{{25, 10, 0.758826673f, 0.801087976f, 0.0302399993f},
                         {260, 10, 0.574058056f, 0.529295981f, 0.0854979977f},
                         {254, 7, 0.78035748f, 0.333958f, 0.004078086f}}};
  }
  return models;
}

void add_example(Examples& examples, const Row& row, uint8_t target, float weight) {
  for (uint32_t input = kFirstInput; input < kKvFeatureCount; ++input) {
    examples.columns[input].push_back(row.features[input]);
  }
  examples.targets.push_back(target);
  examples.weights.push_back(weight);
}

Examples class_examples(const std::deque<Row>& rows) {
  Examples examples = {Columns(kKvFeatureCount), {}, {}};
  for (const Row& row : rows)
    add_example(examples, row, static_cast<uint8_t>(row.class_index), row.class_weight);
  return examples;
}

// The secondary model is asked only where speech or music has won. It reads the confidences but for
// the last, that of noise.
Examples mixed_examples(const std::deque<Row>& rows, const Models& models) {
  KvClassifier classifier;
  for (size_t i = 0; i < kClasses; ++i) classifier.models[i] = &models[i];
  KvExtendedVector extended;
  Examples examples = {Columns(extended.size() - 1), {}, {}};
  for (const Row& row : rows) {
    if (row.mixed_weight == 0.0f) continue;
    KvDecision decision;
    kv_classify(classifier, row.features, decision);
    if (!decision.is_speech_or_music()) continue;
    add_example(examples, row, row.mixed > 0.0f ? 0 : 1, row.mixed_weight);
    kv_extend_vector(row.features, decision, extended);
    for (size_t input = kKvConfidenceInputs; input < examples.columns.size(); ++input) {
      examples.columns[input].push_back(extended[input]);
    }
  }
  return examples;
}

int fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  return 1;
}

int train(KvRateIndex rate) {
  std::deque<Row> rows;
  for (Row row; std::fread(&row, sizeof row, 1, stdin) == 1;) rows.push_back(row);
  if (rows.empty()) return fail("qel-boost: no rows");

  Models models = untrained_models(rate);
  boost_models(class_examples(rows), std::span(models).first(kClasses));
  const Examples mixed = mixed_examples(rows, models);
  if (mixed.targets.empty()) return fail("qel-boost: no rows of speech or music");
  boost_models(mixed, std::span(models).last(1));

  const bool written = std::fwrite(&models, sizeof models, 1, stdout) == 1;
  return written && std::fflush(stdout) == 0 ? 0 : fail("qel-boost: cannot write the models");
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
  if (argc != 2) return qel::fail("usage: qel-boost RATE <ROWS >MODELS");
  return qel::train(qel::kv_rate_index(std::atoi(argv[1])));
}
