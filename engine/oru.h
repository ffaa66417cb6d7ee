// The processing engine's whole interface.
//
// The caller owns all memory; the engine never allocates. An instance lives like this:
//
//   oru_query_mem, oru_query_scratch -> oru_init -> { oru_prepare, oru_process }... -> oru_close
//
// oru_prepare and oru_process belong to one real-time thread and never wait. The setters and the
// meters may be called from any thread meanwhile. A setter clamps its value to the stated range,
// and the value takes effect at the start of a later call. Nothing may run beside oru_init or
// oru_close.
//
// Channels are ordered left, right, centre, LFE, the surround pair, the second surround pair, the
// height pair. An 8-channel layout with heights has them in place of the second surround pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/frame_buffer.h"
#include "engine/core/buffers.h"
#include "engine/core/steering.h"
#include "modules/spatial/renderer/render_metadata.h"

namespace qel {

struct OruInstance;

enum class EngineProfile : uint32_t {
  kFull = 0,         // Every module. Unknown values count as this one.
  kNoRegulator = 1,  // Without the regulator, graphic equalizer, bass enhancer and audio optimizer.
  kBasic = 2,        // Also without the virtualizers and the surround compressor.
};

enum class ProcessingMode : uint32_t {
  kMono = 0,
  kStereo = 1,
  kStereoMatrix = 2,  // Surrounds are folded in opposite phase, for a matrix decoder.
  kSurround51 = 3,
  kSurround51Matrix = 4,
  kSurround71 = 5,
  kSurround51Heights = 6,  // 8 channels.
  kSurround71Heights = 7,  // 10 channels.
  kHeadphones = 8,
  kHeadphonesHeights = 9,
  kVirtualSpeakers = 10,         // 6 channels.
  kVirtualSpeakersHeights = 11,  // 8 channels.
};

// What is fixed for the life of an instance.
struct OruSettings {
  uint32_t sample_rate = 48000;  // 32000, 44100, 48000, 96000 or 192000 Hz.
  bool kv_off = false;           // Leaves the content classifier out.
  bool long_block = false;       // Adds the virtual bass, and four blocks of delay.
  EngineProfile profile = EngineProfile::kNoRegulator;
  uint32_t renderer_inputs = 0;  // The most elements of an input with object metadata.
};

// ---- Life cycle --------------------------------------------------------------------------------

// The bytes of the instance and of its scratch memory; 0 for an unsupported rate. The scratch is
// used only during oru_process.
size_t oru_query_mem(const OruSettings& settings);
size_t oru_query_scratch(const OruSettings& settings);
// Null for an unsupported rate.
OruInstance* oru_init(const OruSettings& settings, void* memory);
// Afterwards the memory may be freed.
void oru_close(OruInstance* instance);

// ---- Queries -----------------------------------------------------------------------------------

const char* oru_get_version();
// 2 for an unknown mode.
uint32_t oru_get_output_channels(ProcessingMode mode);
// Of the last prepared call. Real-time thread.
uint32_t oru_get_input_channels(const OruInstance* instance);
uint32_t oru_get_max_channels(const OruInstance* instance);
// The nominal latency in samples. The true delay is oru_get_tail_frames.
uint32_t oru_get_latency(bool long_block);
// For how many samples sound still leaves after the input has ended: four blocks, or eight.
uint32_t oru_get_tail_frames(uint32_t sample_rate, bool long_block);

// ---- Processing --------------------------------------------------------------------------------

// A block has 256 samples per channel, 512 at 96000 Hz and 1024 at 192000 Hz.
inline constexpr uint32_t kMaxBlocksPerCall = 8;
// No output sample is larger.
inline constexpr float kOutputCeiling = 0.99987f;

// What the pointers refer to must stay valid until oru_process returns.
struct OruCallOptions {
  // Describes the input channels as beds and objects. 48000 Hz only.
  const RenderMetadata* metadata = nullptr;
  uint32_t metadata_offset = 0;  // The sample of this call at which the metadata takes effect.
  // Four Q31 values that steer the leveler, TQA, dialog enhancer and surround compressor in place
  // of the content classifier. Ignored if any of them is -1.
  const int32_t* steering = nullptr;
  // Two Q15 values: half the downmix gain of the centre (at most 23134) and of the surrounds (at
  // most 16384).
  const int32_t* downmix_gains = nullptr;
  uint32_t mode_word = 0;  // Non-zero: the last two channels of an 8-channel input are heights.
};

// Announces a call of 1..8 blocks with 1, 2, 6, 8 or 10 channels (with metadata, up to the
// renderer's input count) and takes up changed settings. Returns how many channels oru_process will
// write, or 0 if the call is refused and oru_process must not follow.
uint32_t oru_prepare(OruInstance* instance, uint32_t blocks, const BufferDescriptor& input,
                     const OruCallOptions& options = {});

// The same for input that already consists of QMF bands, four slots to the block.
uint32_t oru_prepare_alt(OruInstance* instance, const FrameBuffer& input,
                         const OruCallOptions& options = {});

// Runs the prepared call. `output` must have the channel count that was returned for it. Where
// that is the input's count, `output` may be the input itself: each block is read before it is
// written.
ProcessResult oru_process(OruInstance* instance, const BufferDescriptor& output, void* scratch);

// ---- Settings ----------------------------------------------------------------------------------
//
// Levels and gains are in 1/16 dB. A switch is on for any value but 0. Defaults are in brackets,
// and 0 where none is given. A band list has 1..20 frequencies, which must rise strictly once they
// are clamped to 20..20000 Hz, and one value for each; any other list, or one that lacks an array,
// is ignored.

// With a matrix, `channels` (0..10) outputs are mixed from the mode's channels. The matrix has one
// row of `channels` Q14 gains (0..16384) for each channel of the mode. [kStereo, none]
void oru_set_output_mode(OruInstance* instance, ProcessingMode mode, int32_t channels,
                         const int32_t* matrix);

// The gain that the engine applies, and the gains that are applied before and after it: -2080..480.
void oru_set_system_gain(OruInstance* instance, int32_t gain);
void oru_set_pregain(OruInstance* instance, int32_t gain);
void oru_set_postgain(OruInstance* instance, int32_t gain);
void oru_set_calibration_boost(OruInstance* instance, int32_t boost);  // 0..192
void oru_set_volmax_boost(OruInstance* instance, int32_t boost);  // 0..192, with the leveler [144]

void oru_set_volume_leveler_enable(OruInstance* instance, int32_t enable);
void oru_set_volume_leveler_amount(OruInstance* instance, int32_t amount);     // 0..10 [7]
void oru_set_volume_leveler_in_target(OruInstance* instance, int32_t level);   // -640..0 [-320]
void oru_set_volume_leveler_out_target(OruInstance* instance, int32_t level);  // -640..0 [-320]
void oru_set_volume_modeler_enable(OruInstance* instance, int32_t enable);
void oru_set_volume_modeler_calibration(OruInstance* instance, int32_t gain);  // -320..320
void oru_set_tqa_enable(OruInstance* instance, int32_t enable);
void oru_set_tqa_amount(OruInstance* instance, int32_t amount);  // 0..16 [10]
// The target spectrum: -480..480.
void oru_set_tqa_bands(OruInstance* instance, uint32_t count, const uint32_t* frequencies_hz,
                       const int32_t* gains);

void oru_set_dialog_enhancer_enable(OruInstance* instance, int32_t enable);
void oru_set_dialog_enhancer_amount(OruInstance* instance, int32_t amount);   // 0..16
void oru_set_dialog_enhancer_ducking(OruInstance* instance, int32_t amount);  // 0..16

void oru_set_surround_decoder_enable(OruInstance* instance, int32_t enable);  // [1]
void oru_set_surround_boost(OruInstance* instance, int32_t boost);            // 0..96 [96]

// Whether a stage follows its steering value.
void oru_set_kv_tqa_steering_enable(OruInstance* instance, int32_t enable);
void oru_set_kv_lq_leveler_steering_enable(OruInstance* instance, int32_t enable);
void oru_set_kv_dialog_enhancer_steering_enable(OruInstance* instance, int32_t enable);
void oru_set_kv_surround_compressor_steering_enable(OruInstance* instance, int32_t enable);
void oru_set_kv_virtualizer_steering_enable(OruInstance* instance, int32_t enable);

// Where the speakers really stand: 1..30 degrees off centre; negative values count as 30. [5]
void oru_set_virtualizer_front_speaker_angle(OruInstance* instance, int32_t degrees);
void oru_set_virtualizer_surround_speaker_angle(OruInstance* instance, int32_t degrees);
void oru_set_virtualizer_height_speaker_angle(OruInstance* instance, int32_t degrees);
// 1 is the full height cue, 2 half of it, anything else none.
void oru_set_height_filter_mode(OruInstance* instance, int32_t mode);

// Here and below, a negative frequency counts as the highest.
void oru_set_bass_extraction_enable(OruInstance* instance, int32_t enable);
void oru_set_bass_extraction_cutoff_frequency(OruInstance* instance, int32_t hz);  // 45..200 [200]

void oru_set_process_optimizer_enable(OruInstance* instance, int32_t enable);
// `gains` has ten rows of `count` values, one row per channel: -480..480. An invalid list makes all
// channels flat.
void oru_set_process_optimizer_bands(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, const int32_t* gains);

// These act only with OruSettings::long_block.
void oru_set_virtual_bass_mode(OruInstance* instance, int32_t mode);  // 0..3, others are ignored
// 30..90 and 90..270 [35, 160]
void oru_set_virtual_bass_src_freqs(OruInstance* instance, int32_t low_hz, int32_t high_hz);
// 0..375 and 281..938; ignored if low stays above high [94, 469]
void oru_set_virtual_bass_mix_freqs(OruInstance* instance, int32_t low_hz, int32_t high_hz);
void oru_set_virtual_bass_overall_gain(OruInstance* instance, int32_t gain);  // -480..0
void oru_set_virtual_bass_slope_gain(OruInstance* instance, int32_t slope);   // -3..0
// The gains of up to three harmonics: -480..0 [-32, -144, -192]
void oru_set_virtual_bass_subgains(OruInstance* instance, uint32_t count, const int32_t* gains);

// These act only in EngineProfile::kFull.
void oru_set_regulator_enable(OruInstance* instance, int32_t enable);  // [1]
void oru_set_regulator_speaker_dist_enable(OruInstance* instance, int32_t enable);
void oru_set_regulator_overdrive(OruInstance* instance, int32_t gain);              // 0..192
void oru_set_regulator_relaxation_amount(OruInstance* instance, int32_t gain);      // 0..144 [96]
void oru_set_regulator_timbre_preservation(OruInstance* instance, int32_t amount);  // 0..16 [16]
// Thresholds are -2080..0 [-192, 0]. An isolated band does not pull the other bands down.
void oru_set_regulator_tuning(OruInstance* instance, uint32_t count, const uint32_t* frequencies_hz,
                              const int32_t* lower_thresholds, const int32_t* upper_thresholds,
                              const uint32_t* isolated);
void oru_set_graphic_equalizer_enable(OruInstance* instance, int32_t enable);
// -576..576
void oru_set_graphic_equalizer_bands(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, const int32_t* gains);
void oru_set_bass_enhancer_enable(OruInstance* instance, int32_t enable);
void oru_set_bass_enhancer_boost(OruInstance* instance, int32_t boost);          // 0..384 [192]
void oru_set_bass_enhancer_cutoff_frequency(OruInstance* instance, int32_t hz);  // 20..2000 [200]
void oru_set_bass_enhancer_width(OruInstance* instance, int32_t width);          // 2..64 [16]
void oru_set_audio_optimizer_enable(OruInstance* instance, int32_t enable);
// `channel_gains` has ten pointers, each null or to `count` values: -480..480.
void oru_set_audio_optimizer_bands(OruInstance* instance, uint32_t count,
                                   const uint32_t* frequencies_hz,
                                   const int32_t* const* channel_gains);

// ---- Meters ------------------------------------------------------------------------------------
//
// Values are in 1/16 dB, arrays have room for 20, and any output may be null. A reading may mix two
// consecutive blocks.

// Per parameter band, the gain that the band stages applied and the smoothed level: -192..576.
void oru_get_band_levels(OruInstance* instance, uint32_t* band_count, uint32_t* centres_hz,
                         int32_t* gains, int32_t* levels);

// The same on 1..20 bands of the caller's; it writes only if both outputs are given. Returns 0, or
// for a bad list a non-zero value: the index of the first frequency that is out of order.
uint32_t oru_get_band_levels_grouped(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, int32_t* gains,
                                     int32_t* levels);

// Per parameter band, the regulator's gain and its detector's level: -2080..0.
void oru_get_regulator_meters(OruInstance* instance, uint32_t* band_count, int32_t* gains,
                              int32_t* levels);

}  // namespace qel
