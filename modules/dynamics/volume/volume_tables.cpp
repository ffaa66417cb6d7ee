/*
 * Holds the constants of the volume processor for 48000, 44100 and 32000 Hz, all computed at
 * compile time. A block lasts longer at a lower rate, so whatever acts once per block has to act
 * more strongly there to keep its speed in seconds. Part of the data is converted from 48000 Hz by
 * the helpers below; the rest is written out for each rate and has to be kept in step by hand. The
 * spreading and the band weights depend on the band layout instead of on time.
 */
#include "modules/dynamics/volume/volume_tables.h"

#include <algorithm>

#include "blocks/constant_math.h"
#include "modules/dynamics/volume/volume.h"

namespace qel {
namespace {

// Time constants vary over the first 16 bands; the higher ones are like the last of these.
constexpr uint32_t kTunedBands = 16;
// One entry for each band that has its own tuning; index it through tuned().
template <typename T>
using PerTunedBand = std::array<T, kTunedBands>;

// Bands 0 to 15 map to themselves, and 16 to 19 share entry 15. Without this limit the higher
// bands would read past the end of the tuned arrays.
constexpr uint32_t tuned(uint32_t band) { return std::min(band, kTunedBands - 1); }

// The per-band data is tuned at 48000 Hz. At lower rates a block lasts longer by this factor.
constexpr double block_stretch(uint32_t rate) { return 48000.0 / rate; }

// The memory coefficient that has the same time constant at `rate`.
constexpr double memory_at(uint32_t rate, double memory) {
  // Raises the memory to the power of the stretch. At 32000 Hz the stretch is 1.5, so 0.9 becomes
  // 0.9^1.5 = 0.8538. Two such blocks leave 0.729 of a difference, just as three blocks of 0.9 do
  // in the same time at 48000 Hz. The memory must be above 0, because its logarithm is taken.
  return constant_exp2(constant_log2(memory) * block_stretch(rate));
}

// From 2.29 s in the bass to 0.42 s in the treble.
constexpr PerTunedBand<float> kTqaGainRelease = {
    0.99767107f, 0.99752498f, 0.99736148f, 0.9972114f, 0.99700314f, 0.99674612f,
    0.99650425f, 0.99627179f, 0.99593371f, 0.9954918f, 0.99482751f, 0.99390507f,
    0.99290526f, 0.99149156f, 0.98944265f, 0.98748481f};
// From 13.6 ms to 73.7 ms.
constexpr PerTunedBand<float> kTqaExcitationAttack = {
    0.67654926f, 0.6923576f,  0.70832908f, 0.72161871f, 0.73819023f, 0.75612748f,
    0.77092242f, 0.78355056f, 0.79963386f, 0.81738943f, 0.83888364f, 0.86154741f,
    0.87988794f, 0.89886415f, 0.91773921f, 0.93021303f};

// The two per-band lists are converted from 48000 Hz, but the release is copied as it is, so the
// caller must pass the value that fits the rate. The three callers do: 0.9926337^1.5 = 0.98897,
// which is the figure given for 32000 Hz.
constexpr TqaTable tqa_table(uint32_t rate, float excitation_release) {
  const auto at_rate = [rate](const PerTunedBand<float>& memories) {
    // The power is computed in double and rounded to float once, at the end, since memories this
    // close to 1 lose much of their time constant's accuracy to rounding.
    return map_bands(
        [&](uint32_t b) { return static_cast<float>(memory_at(rate, memories[tuned(b)])); });
  };
  return {at_rate(kTqaGainRelease), at_rate(kTqaExcitationAttack), excitation_release};
}

// Attack from 85.7 ms in the bass to 15.9 ms in the treble, release from 276 ms to 51 ms. A level
// falls by at most 7 dB in one release time.
constexpr PerTunedBand<SmootherRow> kFinalRows48000 = {{
    {-0.001038951f, -0.11646013f, 0.93969578f, 0.060304224f, 0.98085755f, 0.019142419f},
    {-0.0011000719f, -0.11458082f, 0.93626356f, 0.063736424f, 0.97974294f, 0.020257078f},
    {-0.001168833f, -0.11258952f, 0.93241733f, 0.067582659f, 0.97849047f, 0.021509551f},
    {-0.001246763f, -0.11047199f, 0.92807734f, 0.071922675f, 0.97707289f, 0.022927102f},
    {-0.0013358284f, -0.1082111f, 0.9231419f, 0.076858103f, 0.97545528f, 0.024544694f},
    {-0.0014385983f, -0.10578606f, 0.91747969f, 0.082520336f, 0.97359216f, 0.026407851f},
    {-0.0015584966f, -0.10317123f, 0.91091758f, 0.089082405f, 0.97142297f, 0.028577043f},
    {-0.0017002014f, -0.10033423f, 0.90322256f, 0.096777461f, 0.96886545f, 0.031134525f},
    {-0.0018702496f, -0.097233951f, 0.89407408f, 0.10592591f, 0.96580535f, 0.034194663f},
    {-0.0020780927f, -0.093816437f, 0.88301808f, 0.11698193f, 0.96207815f, 0.03792182f},
    {-0.0023379077f, -0.090009339f, 0.86938953f, 0.13061048f, 0.95743924f, 0.042560745f},
    {-0.0026719761f, -0.085712351f, 0.8521747f, 0.14782533f, 0.95150739f, 0.048492592f},
    {-0.0031174286f, -0.080780782f, 0.82974923f, 0.17025077f, 0.94365489f, 0.056345083f},
    {-0.0037411212f, -0.074994586f, 0.79933876f, 0.20066127f, 0.93276918f, 0.067230843f},
    {-0.0046767928f, -0.067995191f, 0.75579393f, 0.24420609f, 0.91667324f, 0.08332675f},
    {-0.0056098113f, -0.0623728f, 0.71473479f, 0.28526521f, 0.90089959f, 0.099100426f},
}};
// The lag limits are listed for each rate because the block stretch does not yield them. In the
// lowest band they shrink from -0.1165 at 48000 Hz to -0.1137 here, whereas a fall limit grows
// with the length of the block.
constexpr PerTunedBand<LogLevel> kFinalLagLimits44100 = {
    -0.11367484f, -0.11179825f,  -0.10980994f,  -0.10769577f,  -0.1054388f,   -0.10301825f,
    -0.1004086f,  -0.09757778f,  -0.094484866f, -0.091076359f, -0.087280467f, -0.082997903f,
    -0.07808543f, -0.072325811f, -0.065365985f, -0.059782628f};
// In the lowest band the limit is -0.1032, smaller again than at 44100 Hz. As there, entry 15 also
// serves the bands above it.
constexpr PerTunedBand<LogLevel> kFinalLagLimits32000 = {
    -0.10317272f,  -0.10130849f,  -0.099334121f, -0.097235776f, -0.094996795f, -0.092597008f,
    -0.090011582f, -0.087209299f, -0.084150583f, -0.080783732f, -0.077039801f, -0.072823748f,
    -0.067999519f, -0.062362559f, -0.055584829f, -0.050180744f};

// Converts the 48000 Hz rows to another rate, taking the lag limits from the list for that rate.
// In the lowest band at 32000 Hz the attack memory 0.9397 becomes 0.9397^1.5 = 0.9109, its input
// 0.0891, and the fall limit -0.001039 becomes -0.001558.
constexpr PerTunedBand<SmootherRow> final_rows(uint32_t rate,
                                               const PerTunedBand<LogLevel>& lag_limits) {
  PerTunedBand<SmootherRow> rows{};
  for (uint32_t b = 0; b < kTunedBands; ++b) {
    const SmootherRow& row = kFinalRows48000[b];
    // The memory is rebuilt from its small complement, which a float holds more finely than a
    // number near 1.
    const double attack = memory_at(rate, 1.0 - row.attack_input);
    const double release = memory_at(rate, 1.0 - row.release_input);
    // The limit is a step per block, so it grows in proportion to the block's length, while
    // memories are raised to a power. Each input is one minus its memory, so a steady level passes
    // through the smoothing unchanged.
    rows[b] = {.fall_limit = static_cast<float>(row.fall_limit * block_stretch(rate)),
               .lag_limit = lag_limits[b],
               .attack_memory = static_cast<float>(attack),
               .attack_input = static_cast<float>(1.0 - attack),
               .release_memory = static_cast<float>(release),
               .release_input = static_cast<float>(1.0 - release)};
  }
  return rows;
}

constexpr PerBand<SmootherRow> for_all_bands(const PerTunedBand<SmootherRow>& rows) {
  PerBand<SmootherRow> all{};
  // The bands above the tuned ones get a copy of the last row, so that users can index by band
  // without going through tuned().
  for (uint32_t b = 0; b < kMaxBands; ++b) all[b] = rows[tuned(b)];
  return all;
}

// Each band is normalised by the taps that fall inside the spectrum.
constexpr BandSpreading spreading(const BandLayout& layout) {
  // The kernel is the same on both sides of a band, and its first entry is the band itself. The
  // normalisation is left empty here, filled in below, and stays 0 for entries past the layout's
  // bands.
  BandSpreading result = {
      layout.band_count, {1.0f, 0.75583911f, 0.32524207f, 0.078835912f, 0.010569153f}, {}};
  for (uint32_t b = 0; b < result.bands; ++b) {
    // The sum starts with the band's own tap, so it is at least 1 and the division below is always
    // defined.
    double sum = result.kernel[0];
    for (uint32_t distance = 1; distance <= BandSpreading::kReach; ++distance) {
      // Near the ends some neighbours do not exist and are left out. The lowest band has taps on
      // one side only and a sum of 2.1705, which gives 0.4607; a band with four neighbours on both
      // sides has 3.3410, which gives 0.2993. Comparing b with the distance also avoids an
      // unsigned subtraction that would wrap below 0.
      if (b >= distance) sum += result.kernel[distance];
      if (b + distance < result.bands) sum += result.kernel[distance];
    }
    result.normalisation[b] = static_cast<float>(1.0 / sum);
  }
  return result;
}

// Used twice in the table for its rate, by the signal analysis and by the group analysis. The
// values for the three rates are written out but follow the same rule as final_rows: at 32000 Hz
// the attack memory is 0.86254^1.5 = 0.80107 and the fall limit -0.00247 * 1.5 = -0.0037050.
constexpr SmootherRow kNormalSmoother48000 = {-0.0024699909f, -0.088238589f, 0.86254197f,
                                              0.13745803f,    0.95508951f,   0.044910472f};
constexpr SmootherRow kNormalSmoother44100 = {-0.0026884233f, -0.085515454f, 0.851336f,
                                              0.148664f,      0.95121634f,   0.048783682f};
constexpr SmootherRow kNormalSmoother32000 = {-0.0037049847f, -0.075301111f, 0.80106986f,
                                              0.19893011f,    0.93339646f,   0.066603564f};

}  // namespace

// The final rows are used unconverted, as they are tuned at this rate. Counts of blocks stand for
// times: at 5.33 ms a block, 47 blocks are 0.25 s, 375 are 2 s and 940 are 5 s. A const object is
// private to its source file unless an extern declaration comes first, which is why volume.h is
// included.
constinit const VolumeTables kVolumeTables48000 = {
    .band_weights = {-0.13864253f,   -0.07167583f,  -0.040000003f, -0.023071267f, -0.0098557705f,
                     -0.0019513573f, 0.0015144217f, 0.0074999994f, 0.012912088f,  0.021586537f,
                     0.036923077f,   0.047396451f,  0.044660632f,  0.035144228f,  0.019519227f,
                     0.0037217191f,  -0.015f,       -0.038076926f, -0.070576929f, -0.19962499f},
    .gate = {.drop_threshold = 3.0769231f, .adaptation_memory = 0.98532164f, .hold_blocks = 47},
    .signal = {.smoother = kNormalSmoother48000,
               .shape_memory = 0.94406086f,
               .peak_decay = 0.98532164f},
    .groups = {.normal = kNormalSmoother48000,
               .fast = {-0.0082332985f, -0.050821926f, 0.61084956f, 0.38915044f, 0.85798621f,
                        0.14201377f}},
    .tqa = tqa_table(48000, 0.9926337f),
    .spreading = spreading(kBandLayout48000),
    .final_smoothing = for_all_bands(kFinalRows48000),
    .loudness = {.history_step = 0.053333335f,
                 .release_exponent = -0.00082865119f,
                 .attack_exponent = -0.0035251416f,
                 .rise_hold_blocks = 375,
                 .rise_decay = 0.999538f,
                 .history_memory = 0.98532164f},
    .leveler = {.attack = 0.69095641f,
                .jump_attack = 0.15749013f,
                .release = 0.9926337f,
                .drop_release = 0.96370709f,
                .recovery = 0.97784436f,
                .drop_recovery = 0.894023f,
                .follow_exponent = -0.0053333333f,
                .quiet_hold_blocks = 940},
};

// Blocks are longer by 48000 / 44100 = 1.0884. Steps and exponents grow by that factor, as in
// 0.053333 * 1.0884 = 0.05805 for the history step, and memories are raised to it. The counts
// shrink to about the same times: 344 blocks of 5.8 ms are 2 s.
constinit const VolumeTables kVolumeTables44100 = {
    .band_weights = {-0.13864253f,   -0.077200383f,   -0.044687502f, -0.027018074f, -0.012492489f,
                     -0.0034289469f, -0.00033671543f, 0.0051044151f, 0.010723558f,  0.018140454f,
                     0.031860571f,   0.045665681f,    0.045499504f,  0.035563402f,  0.021408787f,
                     0.0043681045f,  -0.014594354f,   -0.035653848f, -0.069278851f, -0.16797872f},
    .gate = {.drop_threshold = 3.0769231f, .adaptation_memory = 0.984034f, .hold_blocks = 44},
    .signal = {.smoother = kNormalSmoother44100,
               .shape_memory = 0.9392671f,
               .peak_decay = 0.984034f},
    .groups = {.normal = kNormalSmoother44100,
               .fast = {-0.0089614149f, -0.048339408f, 0.58479446f, 0.41520557f, 0.84644276f,
                        0.15355721f}},
    .tqa = tqa_table(44100, 0.99198484f),
    .spreading = spreading(kBandLayout44100),
    .final_smoothing = for_all_bands(final_rows(44100, kFinalLagLimits44100)),
    .loudness = {.history_step = 0.058049887f,
                 .release_exponent = -0.00090193324f,
                 .attack_exponent = -0.0038368888f,
                 .rise_hold_blocks = 344,
                 .rise_decay = 0.99949718f,
                 .history_memory = 0.984034f},
    .leveler = {.attack = 0.66873252f,
                .jump_attack = 0.13374026f,
                .release = 0.99198484f,
                .drop_release = 0.96056163f,
                .recovery = 0.97590882f,
                .drop_recovery = 0.88520974f,
                .follow_exponent = -0.0058049886f,
                .quiet_hold_blocks = 860},
};

// The stretch is 1.5, so the leveler's attack is 0.69096^1.5 = 0.57435 and its follow exponent
// -0.0053333 * 1.5 = -0.008. With blocks of 8 ms, 250 of them are 2 s and 625 are 5 s. The drop
// threshold is no time constant and does not follow the stretch.
constinit const VolumeTables kVolumeTables32000 = {
    .band_weights = {-0.13864253f,   -0.10317308f,  -0.052788462f, -0.025059171f, -0.012019233f,
                     -0.0025147928f, 0.0025961515f, 0.0092307692f, 0.014285715f,  0.023269227f,
                     0.036923077f,   0.046508875f,  0.045452487f,  0.037307691f,  0.020443786f,
                     0.0024208121f,  -0.015f,       -0.03673077f,  -0.074038476f, 0.0f},
    .gate = {.drop_threshold = 2.9230769f, .adaptation_memory = 0.97806346f, .hold_blocks = 32},
    .signal = {.smoother = kNormalSmoother32000,
               .shape_memory = 0.91727591f,
               .peak_decay = 0.97806346f},
    .groups = {.normal = kNormalSmoother32000,
               .fast = {-0.01234995f, -0.039229251f, 0.47742078f, 0.52257925f, 0.79473156f,
                        0.20526846f}},
    .tqa = tqa_table(32000, 0.98897094f),
    .spreading = spreading(kBandLayout32000),
    .final_smoothing = for_all_bands(final_rows(32000, kFinalLagLimits32000)),
    .loudness = {.history_step = 0.079999998f,
                 .release_exponent = -0.0012429768f,
                 .attack_exponent = -0.0052877124f,
                 .rise_hold_blocks = 250,
                 .rise_decay = 0.9993071f,
                 .history_memory = 0.97806346f},
    .leveler = {.attack = 0.57434916f,
                .jump_attack = 0.0625f,
                .release = 0.98897094f,
                .drop_release = 0.94605762f,
                .recovery = 0.96695131f,
                .drop_recovery = 0.84532368f,
                .follow_exponent = -0.0080000004f,
                .quiet_hold_blocks = 625},
};

}  // namespace qel
