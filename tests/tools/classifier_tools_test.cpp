// The classifier's evaluator, and the two steps of its training that must agree with the product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "modules/spatial/classifier/classifier.h"
#include "modules/spatial/classifier/scoring.h"
#include "tests/support/command.h"
#include "tests/support/frames.h"
#include "tools/classifier/booster.h"
#include "tools/render/sound_file.h"

namespace qel::test {
namespace {

// Runs the classifier's command-line tools on generated sound in a temporary folder and checks
// what they print. The features tool is held against the product's own path, in which kv_process
// makes a decision and kv_model_verdict repeats its score from the printed features. The Booster
// test needs no folder: it trains a model in memory from examples with known chances, and reads it
// back through the same kv_model_verdict.
class ClassifierTools : public testing::Test {
 protected:
  CommandResult run(const std::string& program, const std::string& arguments) const {
    return folder.run("'" + program + "' " + arguments);
  }

  const CommandFolder folder{"qel-classify-test"};
};

TEST_F(ClassifierTools, ClassifyReportsEveryFileItCanAndFailsForTheOthers) {
  for (const auto& [name, rate, channels, seconds] : {std::tuple{"a.wav", 96000, 2, 2.0},
                                                      {"slow.wav", 22050, 1, 2.0},
                                                      {"short.wav", 32000, 6, 0.5}}) {
    render::SoundWriter writer(folder.path() / name, rate, channels);
    writer.write(interleave(diffuse_noise(channels, seconds * rate, -30)));
    writer.finish();
  }
  // The two files that fail stand before short.wav, so its line shows that a failure does not end
  // the run. Its half second, 16000 frames at 32 kHz, brings no decision but still earns a line.
  const CommandResult result = run(QEL_CLASSIFY, "a.wav missing.wav slow.wav short.wav 2>errors");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            "speech=0.00 music=0.00 noise=1.00 effects=0.00 decisions=9 a.wav\n"
            "speech=0.00 music=0.00 noise=0.00 effects=0.00 decisions=0 short.wav\n");
  EXPECT_EQ(run("grep", "-c -e missing.wav -e slow.wav errors").output, "2\n");
  EXPECT_EQ(run(QEL_CLASSIFY, "a.wav").status, 0);
}

TEST_F(ClassifierTools, TheTrainingSeesTheFeaturesThatTheProductScores) {
  const Audio audio = {babble(256 * 201, 44100, -20), pink_noise(256 * 201, -40)};
  const std::vector<float> samples = interleave(audio);
  // The stream is a temporary, so the file is closed and complete before the tool reads it.
  std::ofstream(folder.path() / "raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
  const std::string rows = run(QEL_FEATURES, "44100 2 <raw").output;
  KvFeatureVector last;
  ASSERT_EQ(rows.size(), 10 * sizeof last);
  // The rows are raw feature vectors. The tenth is the one to compare, since kv_last_decision
  // tells of the latest decision; memcpy is used because bytes in a string need not be aligned for
  // the struct.
  std::memcpy(&last, &rows[9 * sizeof last], sizeof last);

  CallerMemory memory(kv_query_mem());
  CallerMemory scratch(kv_query_scratch());
  KvModule& module = *kv_create({.sample_rate = 44100}, memory.get());
  kv_init(module, true);
  KvSteering steering;
  through_filter_bank(audio, 44100, [&](FrameSet& frames) {
    kv_process(module, frames.main, steering, scratch.get());
  });
  // Exact equality: a feature that is merely close would already mean that training and product
  // compute it differently.
  EXPECT_EQ(kv_last_decision(module)[KvClass::kSpeech].score,
            kv_model_verdict(kKvSpeechModels[kKv44100], last).score);
}

// Each example comes as a yes and as a no, weighted by a known chance.
TEST(Booster, LearnsChancesThatTheProductReadsBack) {
  // A logistic curve. At x = 0.04 and y = 0 the exponent is 2 - 2.4 = -0.4, a chance of 0.60; at x
  // = y = 0 it is 2, a chance of 0.12.
  const auto chance = [](float x, float y) { return 1 / (1 + std::exp(2 - 60 * x + 900 * y * y)); };
  const Signal xs = white_noise(1500, 0.05f, 1);
  const Signal ys = white_noise(1500, 0.05f, 2);
  Examples examples = {Columns(4), {}, {}};
  for (size_t i = 0; i < 2 * xs.size(); ++i) {
    const float x = xs[i / 2], y = ys[i / 2];
    examples.columns[2].push_back(x);
    examples.columns[3].push_back(y);
    examples.targets.push_back(i % 2);
    // Target 0 is the yes and takes the chance, target 1 takes the rest, so the weights of a pair
    // add up to 1.
    examples.weights.push_back(i % 2 == 0 ? chance(x, y) : 1 - chance(x, y));
  }
  // The model goes in with one stump in place. Boosting must keep it, as its weight of 0.25 shows
  // below, and add others up to the maximum.
  KvModel model = {1, -0.52f, 0.6f, {{{3, 10, 0.5f, 0.25f, 0.0f}}}};
  boost_models(examples, {&model, 1});

  EXPECT_EQ(model.count, kKvMaxStumps);
  EXPECT_EQ(model.stumps[0].weight, 0.25f);
  for (const float x : {-0.04f, 0.0f, 0.02f, 0.04f}) {
    for (const float y : {-0.04f, 0.0f, 0.02f}) {
      EXPECT_NEAR(kv_model_verdict(model, std::array{0.0f, 0.0f, x, y}).confidence, chance(x, y),
                  0.03);
    }
  }
}

}  // namespace
}  // namespace qel::test
