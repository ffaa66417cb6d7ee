/*
 * Feeds a band meter constant gains and levels until it settles, then reads them band by band and
 * regrouped under coarser lists of frequencies.
 */
#include "engine/core/band_meter.h"

#include <gtest/gtest.h>

#include "tests/support/memory.h"

namespace qel::test {
namespace {

TEST(BandMeter, ClampsAndRegroups) {
  CallerMemory memory(band_meter_query_mem());
  BandLevelMeter& meter = *band_meter_create(memory.get(), *rate_config_lookup(48000));
  MeterGains applied = {-300, 600, -10, -5};
  applied[19] = 77;
  PerBand<LogLevel> measured;
  measured.fill(level_from_db(10));
  for (int block = 0; block < 100; ++block) band_meter_update(meter, applied, measured);

  PerBand<int32_t> gains{}, levels{};
  band_meter_read_gains(meter, gains.data());
  band_meter_read_levels(meter, levels.data());
  EXPECT_EQ(gains[0], -192);
  EXPECT_EQ(gains[1], 576);
  EXPECT_NEAR(levels[7], 160, 1);

  // Two parameter bands, two more, all the rest, and none, which reads the last.
  const uint32_t hz[] = {100, 300, 15000, 30000};
  band_meter_regroup_bands(meter, hz);
  band_meter_regroup_levels(meter, gains.data(), levels.data());
  // A group's gain is the mean of its clamped bands, (-192 + 576) / 2 = 192, while its level is
  // their sum: two equal bands add 3 dB or 48 units, sixteen add 12 dB or 193.
  EXPECT_EQ(gains[0], 192);
  EXPECT_EQ(gains[1], -7);
  EXPECT_EQ(gains[3], 77);
  EXPECT_NEAR(levels[1], 160 + 48, 1);
  EXPECT_NEAR(levels[2], 160 + 193, 3);
  EXPECT_NEAR(levels[3], 160, 1);

  // A new list must replace the old grouping; the first group now holds the first band alone.
  const uint32_t other_hz[] = {50, 300, 15000, 30000};
  band_meter_regroup_bands(meter, other_hz);
  band_meter_regroup_levels(meter, gains.data(), levels.data());
  EXPECT_EQ(gains[0], -192);
}

}  // namespace
}  // namespace qel::test
