/*
 * Takes settings from the application and stores them as pending values for the audio thread to
 * pick up. Each setter brings its arguments into shape and ends in one helper, which takes the
 * engine lock, runs the store and marks the parameters dirty if something changed. The first half
 * of a later call commits them when it finds the lock free. Settings of single modules go through
 * the module's own setter function, while gains, steering switches, the surround decoder switch
 * and the output mode are handled here.
 */
#include <algorithm>

#include "engine/instance.h"

namespace qel {
namespace {

// In 1/16 dB.
constexpr int32_t kLowestGain = -2080;
// With the lowest gain above, the range is -130 to +30 dB.
constexpr int32_t kHighestGain = 480;
// 12 dB.
constexpr int32_t kHighestBoost = 192;
// -40 dB.
constexpr int32_t kLowestTarget = -640;
// 20 dB, in either direction.
constexpr int32_t kLargestCalibration = 320;

// The matrix gain that stands for 1.0, so 8192 means one half.
constexpr int32_t kMatrixUnity = 16384;

// Runs `store` on the pending settings under the lock. It tells whether there is something to
// commit.
template <typename Store>
void update(OruInstance* engine, Store store) {
  // Setters wait for the lock, whereas the audio thread only tries it. Work inside the store
  // therefore delays a commit, and should stay short.
  const LockScope lock(engine->lock);
  // The flag is only ever raised here. Storing an unchanged value must not clear it, since an
  // earlier change may still await its commit.
  if (store(engine->params)) engine->params.dirty = true;
}

// Hands the values to the setter of a module's own record.
template <typename Record, typename Setter, typename... Values>
void set(OruInstance* engine, Record Parameters::*record, Setter setter, const Values&... values) {
  // The lambda holds references to the arguments, which is enough because it runs before this
  // function returns. The setter's result decides whether a commit is needed.
  update(engine, [&](Parameters& params) { return setter(params.*record, values...); });
}

// The audio optimizer keeps its settings itself, and exists in one profile only.
template <typename Setter, typename... Values>
void set_optimizer(OruInstance* engine, Setter setter, const Values&... values) {
  // Without an optimizer the call has no effect: the lock is not taken and nothing becomes dirty.
  AudioOptimizer* optimizer = engine->modules.audio_optimizer;
  if (optimizer != nullptr)
    update(engine, [&](Parameters&) { return setter(*optimizer, values...); });
}

// The member pointer selects the switch, and any nonzero value turns it on. Only the pending copy
// is written, so the audio thread keeps its own until the commit.
void set_steering(OruInstance* engine, bool KvSteeringSwitches::*stage, int32_t enable) {
  update(engine, [&](Parameters& params) {
    return store_if_changed(params.steering.pending.*stage, enable != 0);
  });
}

void set_gain(OruInstance* engine, LogLevel GainParams::*gain, int32_t sixteenths, int32_t low,
              int32_t high) {
  // Clamping comes before the conversion, so the limits are in the caller's unit: a system gain of
  // 600 is stored as the level of 480, which is 30 dB. The conversion needs no shared state and is
  // done before the lock is taken.
  const LogLevel level = level_from_sixteenths(std::clamp(sixteenths, low, high));
  update(engine,
         [&](Parameters& params) { return store_if_changed(params.gains.pending.*gain, level); });
}

// The nearest mode that the profile can run.
ProcessingMode available_mode(ProcessingMode mode, EngineProfile profile) {
  using enum ProcessingMode;
  // These comparisons depend on the order of the enumerators: the modes from headphones onwards
  // are those that need virtualizers, and the one with virtual height speakers is the last. A new
  // mode has to be placed accordingly.
  if (mode > kVirtualSpeakersHeights) return kStereo;
  if (mode < kHeadphones || profile_has_virtualizers(profile)) return mode;
  // Without virtualizers, virtual speakers fall back to the matching surround layout, with or
  // without heights, and headphones fall back to stereo.
  if (mode == kVirtualSpeakers) return kSurround51;
  return mode == kVirtualSpeakersHeights ? kSurround51Heights : kStereo;
}

// The caller's matrix has a row for each input, while the stored one has a row for each output.
// With 2 inputs and 6 outputs, the gain from input 1 to output 4 is read at 1 * 6 + 4 = 10 and
// written at 4 * 2 + 1 = 9. Rows are packed to the actual number of inputs, not to the maximum.
MixMatrix transposed_gains(const int32_t* matrix, uint32_t inputs, uint32_t outputs) {
  MixMatrix gains{};
  for (uint32_t i = 0; i < inputs; ++i) {
    for (uint32_t o = 0; o < outputs; ++o) {
      // Negative gains become 0 and those above unity become 1.0, so the matrix can neither invert
      // nor amplify a channel.
      gains[o * inputs + i] =
          static_cast<float>(std::clamp(matrix[i * outputs + o], 0, kMatrixUnity)) / kMatrixUnity;
    }
  }
  // Entries past the last output stay zero, so equal matrices also compare equal as whole arrays.
  return gains;
}

}  // namespace

void oru_set_output_mode(OruInstance* instance, ProcessingMode mode, int32_t channels,
                         const int32_t* matrix) {
  // The mode is settled first, because its channel count tells how many rows are read from the
  // matrix. After a fallback that is the count of the mode taken, not of the one asked for.
  OutputModeParams output = {.mode = available_mode(mode, instance->settings.profile)};
  // A missing matrix or a count out of range still sets the mode, just without a matrix. The test
  // for negative counts has to precede the conversion to unsigned.
  if (matrix != nullptr && channels >= 0 && channels <= static_cast<int32_t>(kMaxChannels)) {
    output.has_matrix = true;
    output.matrix_outputs = channels;
    output.matrix = transposed_gains(matrix, oru_get_output_channels(output.mode), channels);
  }
  // The record is replaced as a whole, so a call without a matrix also drops an earlier one. It is
  // built before the lock is taken, which keeps the locked part short.
  update(instance, [&](Parameters& params) { return params.output.set(output); });
}

void oru_set_system_gain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::system_gain, gain, kLowestGain, kHighestGain);
}

void oru_set_pregain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::pregain, gain, kLowestGain, kHighestGain);
}

void oru_set_postgain(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::postgain, gain, kLowestGain, kHighestGain);
}

// A boost cannot attenuate: negative values become 0, and the upper limit is 12 dB.
void oru_set_calibration_boost(OruInstance* instance, int32_t boost) {
  set_gain(instance, &GainParams::calibration_boost, boost, 0, kHighestBoost);
}

// Until this is called the boost is 144 / 16 = 9 dB.
void oru_set_volmax_boost(OruInstance* instance, int32_t boost) {
  set_gain(instance, &GainParams::volmax_boost, boost, 0, kHighestBoost);
}

// The range is symmetric, from -20 to +20 dB.
void oru_set_volume_modeler_calibration(OruInstance* instance, int32_t gain) {
  set_gain(instance, &GainParams::modeler_calibration, gain, -kLargestCalibration,
           kLargestCalibration);
}

// Targets lie between -40 and 0 dB, so a positive level becomes 0. Both leveler targets start at
// -20 dB.
void oru_set_volume_leveler_in_target(OruInstance* instance, int32_t level) {
  set_gain(instance, &GainParams::leveler_in_target, level, kLowestTarget, 0);
}

void oru_set_volume_leveler_out_target(OruInstance* instance, int32_t level) {
  set_gain(instance, &GainParams::leveler_out_target, level, kLowestTarget, 0);
}

// The steering setters only choose whether a stage follows its steering value. The values
// themselves arrive with each call or are found internally.
void oru_set_kv_tqa_steering_enable(OruInstance* instance, int32_t enable) {
  set_steering(instance, &KvSteeringSwitches::tqa, enable);
}

void oru_set_kv_lq_leveler_steering_enable(OruInstance* instance, int32_t enable) {
  set_steering(instance, &KvSteeringSwitches::leveler, enable);
}

void oru_set_kv_dialog_enhancer_steering_enable(OruInstance* instance, int32_t enable) {
  set_steering(instance, &KvSteeringSwitches::dialog_enhancer, enable);
}

void oru_set_kv_surround_compressor_steering_enable(OruInstance* instance, int32_t enable) {
  set_steering(instance, &KvSteeringSwitches::surround_compressor, enable);
}

// Unlike the other four stages, the virtualizer gets no value from the steering that a caller
// passes along with a call.
void oru_set_kv_virtualizer_steering_enable(OruInstance* instance, int32_t enable) {
  set_steering(instance, &KvSteeringSwitches::virtualizer, enable);
}

// This switch has no module record and is a parameter of its own, which starts out enabled.
void oru_set_surround_decoder_enable(OruInstance* instance, int32_t enable) {
  update(instance, [&](Parameters& params) { return params.surround_decoder.set(enable != 0); });
}

// Leveler, modeler and TQA settings share the volume record, so the functions from here to the TQA
// bands all write to the same pending state.
void oru_set_volume_leveler_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::volume, volume_set_leveler_enable, enable);
}

void oru_set_volume_leveler_amount(OruInstance* instance, int32_t amount) {
  set(instance, &Parameters::volume, volume_set_leveler_amount, amount);
}

void oru_set_volume_modeler_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::volume, volume_set_modeler_enable, enable);
}

void oru_set_tqa_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::volume, volume_set_tqa_enable, enable);
}

void oru_set_tqa_amount(OruInstance* instance, int32_t amount) {
  set(instance, &Parameters::volume, volume_set_tqa_amount, amount);
}

// The band layout of the instance's rate goes along with the frequencies. At 96 and 192 kHz it is
// the layout of 48 kHz.
void oru_set_tqa_bands(OruInstance* instance, uint32_t count, const uint32_t* frequencies_hz,
                       const int32_t* gains) {
  set(instance, &Parameters::volume, volume_set_tqa_bands, *instance->rate->layout, count,
      frequencies_hz, gains);
}

void oru_set_dialog_enhancer_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::dialog, dialog_params_set_enable, enable);
}

void oru_set_dialog_enhancer_amount(OruInstance* instance, int32_t amount) {
  set(instance, &Parameters::dialog, dialog_params_set_amount, amount);
}

void oru_set_dialog_enhancer_ducking(OruInstance* instance, int32_t amount) {
  set(instance, &Parameters::dialog, dialog_params_set_ducking, amount);
}

void oru_set_surround_boost(OruInstance* instance, int32_t boost) {
  set(instance, &Parameters::surround_compressor, surround_compressor_set_boost, boost);
}

// The three angles share one record but are set one at a time, so changing one leaves the other
// two as they were.
void oru_set_virtualizer_front_speaker_angle(OruInstance* instance, int32_t degrees) {
  set(instance, &Parameters::speaker_angles, speaker_angles_set_front, degrees);
}

void oru_set_virtualizer_surround_speaker_angle(OruInstance* instance, int32_t degrees) {
  set(instance, &Parameters::speaker_angles, speaker_angles_set_surround, degrees);
}

void oru_set_virtualizer_height_speaker_angle(OruInstance* instance, int32_t degrees) {
  set(instance, &Parameters::speaker_angles, speaker_angles_set_height, degrees);
}

// The mode is passed on as it came. Here, as with the other module records, checking the range is
// left to the module's setter.
void oru_set_height_filter_mode(OruInstance* instance, int32_t mode) {
  set(instance, &Parameters::height_filter, height_filter_set_mode, mode);
}

void oru_set_bass_extraction_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::bass_extraction, bass_extraction_set_enable, enable);
}

void oru_set_bass_extraction_cutoff_frequency(OruInstance* instance, int32_t hz) {
  set(instance, &Parameters::bass_extraction, bass_extraction_set_cutoff_frequency, hz);
}

void oru_set_process_optimizer_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::process_optimizer, process_optimizer_set_enable, enable);
}

// Needs the band layout as the TQA bands do, since these bands are also tied to the rate.
void oru_set_process_optimizer_bands(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, const int32_t* gains) {
  set(instance, &Parameters::process_optimizer, process_optimizer_set_bands,
      *instance->rate->layout, count, frequencies_hz, gains);
}

void oru_set_virtual_bass_mode(OruInstance* instance, int32_t mode) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_mode, mode);
}

void oru_set_virtual_bass_src_freqs(OruInstance* instance, int32_t low_hz, int32_t high_hz) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_src_freqs, low_hz, high_hz);
}

void oru_set_virtual_bass_mix_freqs(OruInstance* instance, int32_t low_hz, int32_t high_hz) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_mix_freqs, low_hz, high_hz);
}

void oru_set_virtual_bass_overall_gain(OruInstance* instance, int32_t gain) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_overall_gain, gain);
}

void oru_set_virtual_bass_slope_gain(OruInstance* instance, int32_t slope) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_slope_gain, slope);
}

void oru_set_virtual_bass_subgains(OruInstance* instance, uint32_t count, const int32_t* gains) {
  set(instance, &Parameters::virtual_bass, virtual_bass_set_subgains, count, gains);
}

void oru_set_regulator_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::regulator, regulator_set_enable, enable);
}

void oru_set_regulator_speaker_dist_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::regulator, regulator_set_speaker_dist_enable, enable);
}

void oru_set_regulator_overdrive(OruInstance* instance, int32_t gain) {
  set(instance, &Parameters::regulator, regulator_set_overdrive, gain);
}

void oru_set_regulator_relaxation_amount(OruInstance* instance, int32_t gain) {
  set(instance, &Parameters::regulator, regulator_set_relaxation_amount, gain);
}

void oru_set_regulator_timbre_preservation(OruInstance* instance, int32_t amount) {
  set(instance, &Parameters::regulator, regulator_set_timbre_preservation, amount);
}

// One count is given for all four arrays, so the caller has to keep them equally long. They go in
// together under a single lock, and a commit cannot fall between the frequencies and their
// thresholds.
void oru_set_regulator_tuning(OruInstance* instance, uint32_t count, const uint32_t* frequencies_hz,
                              const int32_t* lower_thresholds, const int32_t* upper_thresholds,
                              const uint32_t* isolated) {
  set(instance, &Parameters::regulator, regulator_set_tuning, count, frequencies_hz,
      lower_thresholds, upper_thresholds, isolated);
}

void oru_set_graphic_equalizer_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::equalizer, geq_set_enable, enable);
}

// No band layout is passed here, unlike for the TQA and process optimizer bands.
void oru_set_graphic_equalizer_bands(OruInstance* instance, uint32_t count,
                                     const uint32_t* frequencies_hz, const int32_t* gains) {
  set(instance, &Parameters::equalizer, geq_set_bands, count, frequencies_hz, gains);
}

void oru_set_bass_enhancer_enable(OruInstance* instance, int32_t enable) {
  set(instance, &Parameters::bass_enhancer, bass_enhancer_set_enable, enable);
}

void oru_set_bass_enhancer_boost(OruInstance* instance, int32_t boost) {
  set(instance, &Parameters::bass_enhancer, bass_enhancer_set_boost, boost);
}

void oru_set_bass_enhancer_cutoff_frequency(OruInstance* instance, int32_t hz) {
  set(instance, &Parameters::bass_enhancer, bass_enhancer_set_cutoff_frequency, hz);
}

void oru_set_bass_enhancer_width(OruInstance* instance, int32_t width) {
  set(instance, &Parameters::bass_enhancer, bass_enhancer_set_width, width);
}

// The optimizer is changed directly under the lock instead of through a pending record. A reported
// change still raises the dirty flag.
void oru_set_audio_optimizer_enable(OruInstance* instance, int32_t enable) {
  set_optimizer(instance, audio_optimizer_set_enable, enable);
}

// The gains come as a table of pointers to arrays, not as one flat array like the output matrix.
void oru_set_audio_optimizer_bands(OruInstance* instance, uint32_t count,
                                   const uint32_t* frequencies_hz,
                                   const int32_t* const* channel_gains) {
  set_optimizer(instance, audio_optimizer_set_bands, count, frequencies_hz, channel_gains);
}

}  // namespace qel
