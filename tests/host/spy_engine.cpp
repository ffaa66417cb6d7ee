/*
 * Stands in for the engine by defining its functions so that they note their arguments as text and
 * compute no sound. Setters, init, prepare, process and close each add one line to a shared list,
 * while queries answer with constants and leave no line. A test drives the host code and then
 * takes the list, which empties it. The list has no lock, so taking it must not overlap with
 * engine calls on another thread.
 */
#include "tests/host/spy_engine.h"

#include <utility>

#include "engine/oru.h"

namespace qel {
namespace {

// Shared by the whole process, so calls stay here until taken, even from one test to the next.
std::vector<std::string> g_calls;

// Taking int64_t lets one function serve the integer types recorded here without changing a value:
// a uint32_t of 4294967295 does not turn into -1, and a bool gives 0 or 1. Both overloads must
// precede the templates, which for plain integers find just what is declared before them.
std::string text_of(int64_t number) { return std::to_string(number); }
std::string text_of(const std::string& text) { return text; }

template <class Integer>
std::string array(const Integer* values, size_t count) {
  // A null pointer is told apart from an array of no elements, which gives "[]".
  if (!values) return "null";
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + text_of(values[i]);
  return std::string("[").append(text).append("]");
}

// The fold over the comma appends from left to right, a space before each argument:
// record("prepare", 4, 2) adds "prepare 4 2".
template <class... Arguments>
void record(std::string call, const Arguments&... arguments) {
  (call.append(" ").append(text_of(arguments)), ...);
  g_calls.push_back(std::move(call));
}

}  // namespace

// The exchange hands over the old list and leaves an empty one, so two looks in a row do not show
// the same call twice.
std::vector<std::string> test::take_engine_calls() { return std::exchange(g_calls, {}); }

// A small size other than zero is enough, since nothing in this engine writes to the memory it is
// given.
size_t oru_query_mem(const OruSettings&) { return 64; }
size_t oru_query_scratch(const OruSettings&) { return 64; }
const char* oru_get_version() { return "spy"; }
uint32_t oru_get_tail_frames(uint32_t, bool) { return 1024; }

// Indexed by the mode's number, so it needs an entry for each mode, in order. The twelve here
// cover 0 to 11, and a higher number would read past the end.
uint32_t oru_get_output_channels(ProcessingMode mode) {
  constexpr uint32_t kChannels[] = {1, 2, 2, 6, 6, 8, 8, 10, 2, 2, 6, 8};
  return kChannels[static_cast<size_t>(mode)];
}

// The caller's memory is passed back as the instance. That works because no function here looks
// inside it; null memory would give a null instance.
OruInstance* oru_init(const OruSettings& settings, void* memory) {
  record("init", settings.sample_rate, settings.kv_off, settings.long_block,
         static_cast<int>(settings.profile), settings.renderer_inputs);
  return static_cast<OruInstance*>(memory);
}

void oru_close(OruInstance*) { record("close"); }

// Answers with a channel count that no connection has.
uint32_t oru_prepare(OruInstance*, uint32_t blocks, const BufferDescriptor& input,
                     const OruCallOptions&) {
  record("prepare", blocks, input.channels);
  return 10;
}

// The result is all zeros or defaults, and the output buffer is left untouched.
ProcessResult oru_process(OruInstance*, const BufferDescriptor&, void*) {
  record("process");
  return {};
}

// The matrix has one number for each pair of output and given channels: mode 3 has 6 outputs, so
// with 2 channels 12 numbers are read.
void oru_set_output_mode(OruInstance*, ProcessingMode mode, int32_t channels,
                         const int32_t* matrix) {
  record("output_mode", static_cast<int>(mode), channels,
         array(matrix, oru_get_output_channels(mode) * channels));
}

void oru_set_virtual_bass_subgains(OruInstance*, uint32_t count, const int32_t* gains) {
  record("virtual_bass_subgains", count, array(gains, count));
}

void oru_set_regulator_tuning(OruInstance*, uint32_t count, const uint32_t* hz,
                              const int32_t* lower, const int32_t* upper,
                              const uint32_t* isolated) {
  record("regulator_tuning", count, array(hz, count), array(lower, count), array(upper, count),
         array(isolated, count));
}

void oru_set_audio_optimizer_bands(OruInstance*, uint32_t count, const uint32_t* hz,
                                   const int32_t* const* gains) {
  // The first row goes in before the loop so that the text does not begin with a space. gains must
  // hold ten row pointers; a null row is recorded as "null".
  std::string rows = array(gains[0], count);
  for (size_t row = 1; row < 10; ++row) rows.append(" ").append(array(gains[row], count));
  record("audio_optimizer_bands", count, array(hz, count), rows);
}

// The gains are one run of rows times count numbers. #name turns the macro's argument into the
// recorded text, so function and record cannot differ in name.
#define SPY_BANDS(name, rows)                                                                   \
  void oru_set_##name(OruInstance*, uint32_t count, const uint32_t* hz, const int32_t* gains) { \
    record(#name, count, array(hz, count), array(gains, (rows)*count));                         \
  }
#define SPY_PAIR(name) \
  void oru_set_##name(OruInstance*, int32_t low, int32_t high) { record(#name, low, high); }
#define SPY(name) \
  void oru_set_##name(OruInstance*, int32_t value) { record(#name, value); }

// With two bands this reads 2 gains, while the process optimizer's ten rows make it 20. A setter
// that the host calls but that is defined neither here nor above shows up as a link error.
SPY_BANDS(tqa_bands, 1)
SPY_BANDS(graphic_equalizer_bands, 1)
SPY_BANDS(process_optimizer_bands, 10)
SPY_PAIR(virtual_bass_src_freqs)
SPY_PAIR(virtual_bass_mix_freqs)
SPY(system_gain)
SPY(pregain)
SPY(postgain)
SPY(calibration_boost)
SPY(volmax_boost)
SPY(volume_leveler_enable)
SPY(volume_leveler_amount)
SPY(volume_leveler_in_target)
SPY(volume_leveler_out_target)
SPY(volume_modeler_enable)
SPY(volume_modeler_calibration)
SPY(tqa_enable)
SPY(tqa_amount)
SPY(dialog_enhancer_enable)
SPY(dialog_enhancer_amount)
SPY(dialog_enhancer_ducking)
SPY(surround_decoder_enable)
SPY(surround_boost)
SPY(kv_tqa_steering_enable)
SPY(kv_lq_leveler_steering_enable)
SPY(kv_dialog_enhancer_steering_enable)
SPY(kv_surround_compressor_steering_enable)
SPY(kv_virtualizer_steering_enable)
SPY(virtualizer_front_speaker_angle)
SPY(virtualizer_surround_speaker_angle)
SPY(virtualizer_height_speaker_angle)
SPY(height_filter_mode)
SPY(bass_extraction_enable)
SPY(bass_extraction_cutoff_frequency)
SPY(process_optimizer_enable)
SPY(virtual_bass_mode)
SPY(virtual_bass_overall_gain)
SPY(virtual_bass_slope_gain)
SPY(regulator_enable)
SPY(regulator_speaker_dist_enable)
SPY(regulator_overdrive)
SPY(regulator_relaxation_amount)
SPY(regulator_timbre_preservation)
SPY(graphic_equalizer_enable)
SPY(bass_enhancer_enable)
SPY(bass_enhancer_boost)
SPY(bass_enhancer_cutoff_frequency)
SPY(bass_enhancer_width)
SPY(audio_optimizer_enable)

}  // namespace qel
