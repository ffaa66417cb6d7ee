/*
 * Supplies the constants that depend on the sample rate, and finds them by an exact match of that
 * rate. Three base configurations tie block length, filter-bank tables and the modules' tunings
 * together, and the two higher rates are derived from the one for 48 kHz. Everything is built at
 * compile time and never changes, so instances can share the returned pointers without a lock.
 */
#include "engine/core/qmf.h"
#include "engine/core/rate_config.h"
#include "modules/dynamics/process_optimizer/height_filter.h"
#include "modules/dynamics/regulator/regulator_tables.h"
#include "modules/dynamics/volume/volume.h"
#include "modules/spatial/headphone_virtualizer/headphone_tables.h"
#include "modules/spatial/surround_decoder/surround_decoder.h"

namespace qel {
namespace {

using LfeGains = std::array<float, kHybridSubbands>;

// The gains fall along the hybrid subbands, and faster at higher rates: the last one is 0.191 at
// 32 kHz but 0.085 at 48 kHz. The sets therefore cannot be exchanged between rates.
constexpr LfeGains kLfeGains32000 = {
    3.161365f, 3.161365f, 3.087837f, 3.087837f, 2.701568f, 2.369729f, 2.025412f, 1.429042f,
    1.195339f, 1.012629f, 0.645463f, 0.645463f, 0.395924f, 0.395924f, 0.26628f,  0.191023f};
constexpr LfeGains kLfeGains44100 = {
    3.158905f, 3.158905f, 2.91969f,  2.91969f,  2.06925f,  1.628822f, 1.277197f, 0.812051f,
    0.665677f, 0.554278f, 0.345791f, 0.345791f, 0.210134f, 0.210134f, 0.140906f, 0.100787f};
constexpr LfeGains kLfeGains48000 = {
    3.157467f, 3.157467f, 2.831789f, 2.831789f, 1.865371f, 1.429042f, 1.102036f, 0.693022f,
    0.565783f, 0.469801f, 0.292674f, 0.292674f, 0.177293f, 0.177293f, 0.118915f, 0.085093f};

// The three base rates share a block of 256 samples, so a block lasts 8 ms here but about 5.3 ms
// at 48 kHz.
constexpr RateConfig kRate32000 = {
    .sample_rate = 32000,
    .processing_rate = 32000,
    .block_length = 256,
    .qmf = &kQmfTables64,
    .layout = &kBandLayout32000,
    .lfe_gains = &kLfeGains32000,
    .regulator = &kRegulatorTables32000,
    .height_filter = &kHeightFilter32000,
    .volume = &kVolumeTables32000,
    .decoder = &kDecoderRateTuning32000,
    .headphones_51 = &kHeadphones51At32000,
    .headphones_71 = &kHeadphones71At32000,
};

constexpr RateConfig kRate44100 = {
    .sample_rate = 44100,
    .processing_rate = 44100,
    .block_length = 256,
    .qmf = &kQmfTables64,
    .layout = &kBandLayout44100,
    .lfe_gains = &kLfeGains44100,
    .regulator = &kRegulatorTables44100,
    .height_filter = &kHeightFilter44100,
    .volume = &kVolumeTables44100,
    .decoder = &kDecoderRateTuning44100,
    .headphones_51 = &kHeadphones51At44100,
    .headphones_71 = &kHeadphones71At44100,
};

constexpr RateConfig kRate48000 = {
    .sample_rate = 48000,
    .processing_rate = 48000,
    .block_length = 256,
    .qmf = &kQmfTables64,
    .layout = &kBandLayout48000,
    .lfe_gains = &kLfeGains48000,
    .regulator = &kRegulatorTables48000,
    .height_filter = &kHeightFilter48000,
    .volume = &kVolumeTables48000,
    .decoder = &kDecoderRateTuning48000,
    .headphones_51 = &kHeadphones51At48000,
    .headphones_71 = &kHeadphones71At48000,
};

// Block length and band count must grow by the same factor as the rate. At 96 kHz that gives 512
// samples and 128 bands, so a block still lasts 5.3 ms and a band is still 375 Hz wide. The
// processing rate and all other tables can then stay those of 48 kHz.
constexpr RateConfig multiple_of_48000(uint32_t factor, const QmfTables& qmf) {
  RateConfig rate = kRate48000;
  rate.sample_rate *= factor;
  rate.block_length *= factor;
  rate.qmf = &qmf;
  return rate;
}

constexpr RateConfig kRates[] = {kRate32000, kRate44100, kRate48000,
                                 multiple_of_48000(2, kQmfTables128),
                                 multiple_of_48000(4, kQmfTables256)};

}  // namespace

const RateConfig* rate_config_lookup(uint32_t sample_rate) {
  for (const RateConfig& rate : kRates) {
    // The loop variable has to be a reference, because its address outlives the loop.
    if (rate.sample_rate == sample_rate) return &rate;
  }
  return nullptr;
}

}  // namespace qel
