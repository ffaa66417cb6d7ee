// The stages of the volume processor that have a memory, each on its own, at 48000 Hz.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/dynamics/volume/activity_gate.h"
#include "modules/dynamics/volume/final_gains.h"
#include "modules/dynamics/volume/group_analysis.h"
#include "modules/dynamics/volume/leveler.h"
#include "modules/dynamics/volume/leveler_targets.h"
#include "modules/dynamics/volume/signal_analysis.h"
#include "modules/dynamics/volume/tqa.h"
#include "tests/support/levels.h"

namespace qel::test {
namespace {

constexpr double kBlocksPerSecond = 187.5;
const VolumeTables& tables = kVolumeTables48000;
constexpr GateResult kSettledGate = {.restart = false, .onset = false, .adaptation = 1.0f};
constexpr GateResult kRestart = {.restart = true, .onset = false, .adaptation = 0.01f};
constexpr AnalysisResult kLively = {.new_peak = true, .activity = 1.0f, .confidence = 1.0f};
constexpr AnalysisResult kSteady = {};

// Two equal groups.
VolumeWork work_at(Loudness total) {
  VolumeWork work{};
  work.groups = 2;
  work.bands = kMaxBands;
  work.items.fill(uniform_loudness(total - 0.15f, total));
  return work;
}

class VolumeGateTest : public testing::Test {
 protected:
  VolumeGateTest() { volume_activity_gate_init(gate_, tables.gate); }

  // One letter for each block: a restart, an onset, both, or nothing.
  std::string feed(double level_db, int blocks, bool reset = false) {
    std::string events;
    for (int i = 0; i < blocks; ++i) {
      last_ = volume_activity_gate(gate_, tables.gate, flat(level_db), kMaxBands, reset,
                                   level_from_db(20));
      events += ".orB"[2 * last_.restart + last_.onset];
    }
    return events;
  }

  VolumeGate gate_;
  GateResult last_{};
};

TEST_F(VolumeGateTest, RestartsAtFirstOnRequestAndOneBlockAfterACollapse) {
  EXPECT_EQ(feed(80, 4), "B...");
  EXPECT_EQ(feed(80, 1, true), "r");
  EXPECT_EQ(last_.adaptation, 0.01f);
  feed(80, 68);
  EXPECT_NEAR(last_.adaptation, 1 - std::exp(-1.0), 0.01);
  EXPECT_EQ(feed(61, 4), "....");
  EXPECT_EQ(feed(40, 4), ".r..");
}

TEST_F(VolumeGateTest, OnlyAQuarterSecondOfSilenceEndsTheProgramme) {
  feed(10, 3);  // Twenty such bands lie 3 dB above the gate.
  EXPECT_EQ(feed(4, 46), std::string(46, '.'));
  EXPECT_EQ(feed(10, 1), ".");
  EXPECT_EQ(feed(4, 100), std::string(46, '.') + "r" + std::string(53, '.'));
  EXPECT_EQ(feed(10, 2), "o.");
}

TEST(VolumeSmoother, FollowsAJumpFastAndLimitsTheFall) {
  const auto step_to = [](double db) {
    PerBand<LogLevel> state = flat(50);
    volume_band_smoother(flat(db), false, tables.groups.normal, tables.groups.fast,
                         level_from_db(10), state);
    return 130.0 * state[7] - 50;
  };
  EXPECT_NEAR(step_to(59), 9 * 0.1375, 0.01);
  EXPECT_NEAR(step_to(60.5), 10.5 * 0.3892, 0.01);
  EXPECT_NEAR(step_to(100), 50 - 6.61, 0.01);
  EXPECT_NEAR(step_to(48), -2 * 0.0449, 0.01);
  EXPECT_NEAR(step_to(0), -0.321, 0.01);
}

TEST(VolumeSignalAnalysis, TrustsOnlyChangesOfAPeakedSpectrum) {
  const struct {
    const char* name;
    uint32_t width;  // How many bands stand out.
    bool moving;
    float steering;
    bool active, confident;
  } cases[] = {{"melody", 1, true, 1.0f, true, true},
               {"held note", 1, false, 1.0f, false, false},
               {"changing noise", 10, true, 1.0f, true, false},
               {"melody, steered off", 1, true, 0.0f, true, false}};
  for (const auto& c : cases) {
    VolumeSignalAnalysis state;
    AnalysisResult result{};
    for (uint32_t block = 0; block < 603; ++block) {
      PerBand<LogLevel> levels = flat(30);
      std::fill_n(levels.begin() + (c.moving ? block / 150 % 2 * 9 : 0), c.width,
                  level_from_db(80));
      result = volume_signal_analysis(state, tables.signal, levels, kMaxBands, c.steering,
                                      block == 0 ? kRestart : kSettledGate);
    }
    EXPECT_EQ(result.activity > 0.3f, c.active) << c.name;
    EXPECT_EQ(result.confidence > 0.1f, c.confident) << c.name;
  }
}

TEST(LevelHistogram, KeepsTheMostTrustedBlocksOfTheLastFourSeconds) {
  LevelHistogram histogram;
  const auto feed = [&](Loudness trusted, double seconds) {
    for (int i = 0; i < seconds * kBlocksPerSecond; ++i) {
      level_histogram_update(histogram, i % 4 == 0 ? trusted : 0.9f, i % 4 == 0 ? 1.0f : 0.5f,
                             tables.loudness.history_step);
    }
  };
  EXPECT_EQ(level_histogram_fraction(histogram, 0.7f), 0.0f);
  feed(0.7f, 2.01);
  EXPECT_EQ(level_histogram_count(histogram), 40u);
  EXPECT_NEAR(level_histogram_fraction(histogram, 0.7f), 1 / 1.5, 1e-5);
  EXPECT_NEAR(level_histogram_fraction(histogram, 0.7f + 1 / 140.0f), 0.25 / 1.5, 1e-5);
  EXPECT_EQ(level_histogram_fraction(histogram, 0.9f), 0.0f);

  feed(1.0f, 4.1);  // Beyond the last bin, which has one neighbour only.
  EXPECT_EQ(level_histogram_count(histogram), 80u);
  EXPECT_NEAR(level_histogram_fraction(histogram, 0.7f), 0.0, 1e-5);
  EXPECT_NEAR(level_histogram_fraction(histogram, 0.926f), 1 / 1.25, 1e-5);
}

// The loudness model and the leveler for one block of `work`, as the processor runs them.
void level_block(VolumeLoudnessModel& model, VolumeLeveler& leveler, const GateResult& gate,
                 const AnalysisResult& signal, VolumeWork& work) {
  volume_loudness_model(model, tables.loudness, gate, signal, work);
  const LevelerTuning& tuning = leveler_tuning(10);
  const Loudness error = model.long_term[work.groups].total - kTargetLoudness;
  const Loudness curve_gain = volume_level_curve(error, tuning.long_term);
  volume_leveler_gain(leveler, tables, model, {gate, signal, curve_gain}, tuning.short_term, work);
}

// A loudness model and a leveler that have heard ten seconds of a programme on target.
class SettledLeveler {
 public:
  SettledLeveler() {
    step(kTargetLoudness, kLively, kRestart);
    run(kTargetLoudness, kLively, 10);
  }

  void run(Loudness total, const AnalysisResult& signal, double seconds) {
    for (int i = 0; i < seconds * kBlocksPerSecond; ++i) step(total, signal, kSettledGate);
  }
  void step(Loudness total, const AnalysisResult& signal, const GateResult& gate) {
    work_ = work_at(total);
    level_block(model, leveler_, gate, signal, work_);
  }

  Loudness long_term() const { return model.long_term[2].total; }
  // Of the first group, in band 8.
  Loudness gain() const { return 4 * work_.gain_rows[0][8]; }

  VolumeLoudnessModel model;

 private:
  VolumeLeveler leveler_;
  VolumeWork work_{};
};

TEST(VolumeLoudnessModel, FollowsARareLevelFasterThanATypicalOne) {
  const struct {
    Loudness step;
    bool rare;
    double seconds;
  } cases[] = {{0.05f, false, 2.18},
               {-0.05f, false, 9.29},
               {0.05f, true, 2.18 / 5},
               {-0.05f, true, 9.29 / 20}};
  for (const auto& c : cases) {
    SettledLeveler rig;
    if (c.rare) rig.model.long_term[2].total -= c.step;
    const Loudness before = rig.long_term();
    rig.step(before + c.step, kLively, kSettledGate);
    const double seconds = c.step / (rig.long_term() - before) / kBlocksPerSecond;
    EXPECT_NEAR(seconds, c.seconds, 0.03 * c.seconds);
  }
}

TEST(VolumeLoudnessModel, RestsOnDoubtAndOnBackgroundButYieldsToALastingRise) {
  SettledLeveler rig;
  rig.run(0.7f, kSteady, 5);
  EXPECT_NEAR(rig.long_term(), kTargetLoudness, 1e-3);
  rig.run(0.6f, kLively, 5);
  EXPECT_NEAR(rig.long_term(), kTargetLoudness, 1e-3);
  EXPECT_LT(rig.model.long_term[0].total, 0.75f);

  rig.run(0.9f, kSteady, 3);
  EXPECT_NEAR(rig.long_term(), kTargetLoudness, 1e-3);
  rig.run(0.9f, kSteady, 12);
  EXPECT_NEAR(rig.long_term(), 0.9f, 0.015);

  const Loudness kept = rig.long_term();
  rig.step(0.75f, kSteady, kRestart);
  EXPECT_NEAR(rig.long_term(), kept, 1e-5);
  EXPECT_NEAR(rig.model.settled[2].total, 0.75f, 0.02);
}

TEST(VolumeLoudnessModel, DoesNotForgetTheProgrammeInALongSilence) {
  SettledLeveler rig;
  const Loudness before = rig.long_term();
  rig.run(-0.8f, kSteady, 60);
  EXPECT_EQ(rig.long_term(), before);
}

TEST(VolumeLeveler, CutsABurstAtOnceAndRecoversWithinASecond) {
  SettledLeveler rig;
  rig.run(kTargetLoudness + 0.1f, kLively, 0.03);
  EXPECT_LT(rig.gain(), -0.08f);
  rig.run(kTargetLoudness, kLively, 0.02);
  EXPECT_LT(rig.gain(), -0.04f);
  rig.run(kTargetLoudness, kLively, 1);
  EXPECT_GT(rig.gain(), -0.02f);
}

TEST(VolumeLeveler, BoostsOnlyWithConfidenceAndWithinItsLimitAndLetsGoInLongQuiet) {
  SettledLeveler rig;
  rig.run(0.68f, kSteady, 10);
  EXPECT_NEAR(rig.gain(), 0.0f, 1e-3);
  rig.run(0.68f, kLively, 20);
  EXPECT_NEAR(130 * rig.gain(), 11.17, 0.01);
  rig.run(0.2f, kSteady, 4.9);
  EXPECT_NEAR(130 * rig.gain(), 11.17, 0.01);
  rig.run(0.2f, kSteady, 2);
  EXPECT_NEAR(130 * rig.gain(), 11.17 * std::exp(-1.9 / 0.72), 0.05);
}

// In a lull of 13 dB (on the loudness scale) the leveler raises nothing above a band that carries
// the programme and keeps its level, as long as it lies within 27.4 dB of the whole. A band further
// down is taken for noise, and the rest is raised as if it were not there.
TEST(VolumeLeveler, InALullNothingRisesAboveTheBandsThatCarryTheProgramme) {
  constexpr uint32_t kSteadyBand = 15;
  const Loudness lull = level(13);
  // The target of band 5, in dB.
  const auto target_db = [&](double steady_below_db, bool steady) {
    PerVector<LoudnessItem> usual;  // Each band lies 13 dB below the whole.
    usual.fill(uniform_loudness(kTargetLoudness - level(13), kTargetLoudness));
    for (auto& item : usual) item.bands[kSteadyBand] = kTargetLoudness - level(steady_below_db);
    VolumeWork work{};
    work.groups = 2;
    work.bands = kMaxBands;
    work.items = usual;
    for (auto& item : work.items) {
      item.total -= lull;
      for (uint32_t b = 0; b < kMaxBands; ++b) {
        if (b != kSteadyBand || !steady) item.bands[b] -= lull;
      }
    }
    const auto targets =
        volume_leveler_targets({work, usual, usual, leveler_tuning(10).short_term, 0.0f});
    return db(targets[work.groups].bands[5]);
  };
  const struct {
    double below_db;
    bool held;
  } cases[] = {{13, true}, {23, true}, {27, true}, {28, false}, {33, false}};
  for (const auto& [below_db, held] : cases) {
    const double boost_db = target_db(below_db, false);
    EXPECT_GT(boost_db, 5) << below_db;
    EXPECT_NEAR(target_db(below_db, true), held ? 0 : boost_db, 1e-4) << below_db;
  }
}

// The leveler and the final gains for two channel groups, each at band levels of its own as the ear
// receives them.
class TwoGroups {
 public:
  void run(const PerBand<LogLevel>& first, const PerBand<LogLevel>& second, int blocks) {
    levels_ = {.groups = 2, .bands = kMaxBands, .vectors = {first, second}};
    levels_.vectors[2] = volume_level_sum(std::span(levels_.vectors).first(2));
    for (int i = 0; i < blocks; ++i) {
      const GateResult gate = started_ ? kSettledGate : kRestart;
      volume_group_analysis(groups_, tables.groups, !started_, levels_, work_);
      level_block(model_, leveler_, gate, kLively, work_);
      started_ = true;
    }
  }

  // The cut in dB that each group takes in band 8 for being heard beside the other: its final gain
  // beside it, less the final gain that its own gains give it alone, with no sum to correct.
  std::array<double, 2> shares_of_the_correction_db() const {
    const BandGains beside = final_gains(levels_, work_);
    std::array<double, 2> shares{};
    for (const uint32_t g : {0, 1}) {
      const LoudnessSet alone{
          .groups = 1, .bands = kMaxBands, .vectors = {levels_.vectors[g], levels_.vectors[g]}};
      VolumeWork rows = work_;
      rows.groups = 1;
      rows.gain_rows = {work_.gain_rows[g], work_.gain_rows[g]};
      shares[g] = db(beside[g][8] - final_gains(alone, rows)[0][8]);
    }
    return shares;
  }

 private:
  static BandGains final_gains(const LoudnessSet& levels, const VolumeWork& work) {
    VolumeFinalGains state;
    BandPowers powers{.groups = levels.groups, .bands = kMaxBands};
    BandGains gains{.groups = levels.groups, .bands = kMaxBands};
    MeterGains meter{};
    volume_gains_final(state, tables.final_smoothing, levels, work, true, {},
                       {powers, gains, meter});
    return gains;
  }

  LoudnessSet levels_{};
  VolumeGroupAnalysis groups_;
  VolumeLoudnessModel model_;
  VolumeLeveler leveler_;
  VolumeWork work_{};
  bool started_ = false;
};

// A bright sound in the second group, rising 1.5 dB a band, bursts for 0.6 s beside a steady
// programme in the first. As it ends, the leveler still holds that group's bands down, below the
// whole's gain and the long-term correction, while the first group's gains lie between those two.
// The groups then add up to more than the whole should have, and give some back: the steady group
// a good part of it, the group held apart next to none.
TEST(VolumeLeveler, AGroupTreatedApartTakesLessOfTheCommonCorrection) {
  const auto bright = [](double burst_db) {
    return map_bands([&](uint32_t b) {
      return level(55 + 1.5 * (static_cast<double>(b) - 8) + (b >= 5 ? burst_db : 0));
    });
  };
  TwoGroups rig;
  rig.run(flat(67), bright(0), 2000);
  rig.run(flat(67), bright(18), 111);
  rig.run(flat(67), bright(0), 5);
  const auto [steady, apart] = rig.shares_of_the_correction_db();
  EXPECT_LT(steady, -0.5);
  EXPECT_GT(apart, 0.1 * steady);
}

TEST(VolumeTqa, CutsAtOnceBoostsSlowlyAndTakesANewCurveAtOnce) {
  const TqaCurve curve = tqa_curve_compute({}, kMaxBands);
  VolumeControls controls = {.tqa_curve = &curve, .tqa_enable = true, .tqa_amount = 1.0f};
  VolumeTqa tqa;
  // The gain of one band that stands `excess` above the rest, in doublings of loudness.
  const auto run = [&](Loudness excess, double seconds) {
    for (int i = 0; i < seconds * kBlocksPerSecond; ++i) {
      VolumeWork work = work_at(0.75f);
      work.items[2].bands[1] += excess;
      MeterGains meter{};
      volume_tqa_process(tqa, tables, controls, kUnknownLoudness[0], {kSettledGate, kLively, 0.0f},
                         work, meter);
    }
    return 4 * tqa.gains[1] / kLoudnessDoubling;
  };
  controls.tqa_changed = true;
  EXPECT_NEAR(run(0.0f, 10), 0.0, 0.02);
  controls.tqa_changed = false;
  EXPECT_NEAR(run(kLoudnessDoubling, 0.1), std::log2(21.0 / 40), 0.02);
  EXPECT_LT(run(0.0f, 2), -0.4);
  controls.tqa_changed = true;
  EXPECT_GT(run(0.0f, 0.001), -0.15);
}

}  // namespace
}  // namespace qel::test
