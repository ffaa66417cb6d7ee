// Keeps, per parameter band, the gain that was applied in the last block and a smoothed level, for
// display. The real-time thread updates it without a lock; a reader gets every value whole, but may
// mix two blocks. Readers must exclude each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/band_power.h"
#include "engine/core/rate_config.h"

namespace qel {

struct BandLevelMeter;

size_t band_meter_query_mem();
BandLevelMeter* band_meter_create(void* memory, const RateConfig& rate);

void band_meter_update(BandLevelMeter& meter, const MeterGains& gains,
                       const PerBand<LogLevel>& levels);

// One value per parameter band, in 1/16 dB: -192..576.
void band_meter_read_gains(const BandLevelMeter& meter, int32_t* out);
void band_meter_read_levels(const BandLevelMeter& meter, int32_t* out);

// Divides the parameter bands among up to 20 bands of the caller's, whose frequencies do not fall.
void band_meter_regroup_bands(BandLevelMeter& meter, std::span<const uint32_t> frequencies_hz);
// For each of those bands, the mean gain and the level of the summed powers.
void band_meter_regroup_levels(const BandLevelMeter& meter, int32_t* gains, int32_t* levels);

}  // namespace qel
