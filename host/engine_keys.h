// The engine's parameters on an endpoint: one table for the intake, its trace rows and the tools.
#pragma once

#include "host/engine_key.h"

namespace qel {

// In the order in which a full read pushes them. The numbers are property identifiers. In a
// layout, [...] is an array: its length, then its values.
inline constexpr EngineKey kEngineKeys[] = {
    IntegerKey(19, L"audio-optimizer-enable", oru_set_audio_optimizer_enable, kSwitch),
    BlobKey(
        48, L"audio-optimizer-bands", L"n, [n frequencies], 10 x [n gains, or none]",
        ListSetter{.set = SetAudioOptimizerBands, .arrays = 11, .furtherArraysMayBeEmpty = true}),
    IntegerKey(14, L"bass-enhancer-enable", oru_set_bass_enhancer_enable, kSwitch),
    IntegerKey(15, L"bass-enhancer-boost", oru_set_bass_enhancer_boost, {0, 384, 192}),
    IntegerKey(17, L"bass-enhancer-width", oru_set_bass_enhancer_width, {2, 64, 16}),
    IntegerKey(16, L"bass-enhancer-cutoff-frequency", oru_set_bass_enhancer_cutoff_frequency,
               {20, 2000, 200}),
    IntegerKey(50, L"bass-extraction-enable", oru_set_bass_extraction_enable, kSwitch),
    IntegerKey(51, L"bass-extraction-cutoff-frequency", oru_set_bass_extraction_cutoff_frequency,
               {45, 200, 200}),
    IntegerKey(1, L"calibration-boost", oru_set_calibration_boost, {0, 192, 0}),
    IntegerKey(39, L"dialog-enhancer-enable", oru_set_dialog_enhancer_enable, kSwitch),
    IntegerKey(38, L"dialog-enhancer-amount", oru_set_dialog_enhancer_amount, {0, 16, 0}),
    IntegerKey(37, L"dialog-enhancer-ducking", oru_set_dialog_enhancer_ducking, {0, 16, 0}),
    IntegerKey(20, L"graphic-equalizer-enable", oru_set_graphic_equalizer_enable, kSwitch),
    BlobKey(21, L"graphic-equalizer-bands", L"n, [n frequencies], [n gains]",
            ListSetter{.set = SetBands<oru_set_graphic_equalizer_bands>, .arrays = 2}),
    IntegerKey(52, L"height-filter-mode", oru_set_height_filter_mode, {0, 2, 0}),
    IntegerKey(9, L"tqa-enable", oru_set_tqa_enable, kSwitch),
    IntegerKey(12, L"tqa-amount", oru_set_tqa_amount, {0, 16, 7}),
    BlobKey(13, L"tqa-bands", L"n, [n frequencies], [n gains]",
            ListSetter{.set = SetBands<oru_set_tqa_bands>, .arrays = 2}),
    IntegerKey(33, L"kv-dialog-enhancer-steering-enable",
               oru_set_kv_dialog_enhancer_steering_enable, kSwitch),
    IntegerKey(32, L"kv-lq-leveler-steering-enable", oru_set_kv_lq_leveler_steering_enable,
               kSwitch),
    IntegerKey(31, L"kv-tqa-steering-enable", oru_set_kv_tqa_steering_enable, kSwitch),
    IntegerKey(34, L"kv-surround-compressor-steering-enable",
               oru_set_kv_surround_compressor_steering_enable, kSwitch),
    IntegerKey(49, L"kv-virtualizer-steering-enable", oru_set_kv_virtualizer_steering_enable,
               kSwitch),
    {{L"virtualizer-enable", OruKey(47), ValueType::kInteger, kSwitch}, OutputModeGroup{true}},
    BlobKey(55, L"output-mode", L"channels, [Q14 mix matrix]", OutputModeGroup{}),
    {{L"virtualizer-height-enable", OruKey(59), ValueType::kInteger, kSwitch}, OutputModeGroup{}},
    IntegerKey(53, L"process-optimizer-enable", oru_set_process_optimizer_enable, kSwitch),
    BlobKey(54, L"process-optimizer-bands", L"n, [n frequencies], [10 rows of n gains]",
            ListSetter{.set = SetBands<oru_set_process_optimizer_bands>, .arrays = 2, .rows = 10}),
    IntegerKey(4, L"postgain", oru_set_postgain, {-2080, 480, 0}),
    IntegerKey(3, L"pregain", oru_set_pregain, {-2080, 480, 0}),
    IntegerKey(23, L"regulator-enable", oru_set_regulator_enable, {0, 1, 1}),
    IntegerKey(24, L"regulator-speaker-dist-enable", oru_set_regulator_speaker_dist_enable,
               kSwitch),
    IntegerKey(27, L"regulator-overdrive", oru_set_regulator_overdrive, {0, 192, 0}),
    IntegerKey(25, L"regulator-relaxation-amount", oru_set_regulator_relaxation_amount,
               {0, 144, 96}),
    IntegerKey(26, L"regulator-timbre-preservation", oru_set_regulator_timbre_preservation,
               {0, 16, 16}),
    BlobKey(22, L"regulator-tuning", L"n, [n frequencies], [n lower], [n upper], [n isolated]",
            ListSetter{.set = SetRegulatorTuning, .arrays = 4}),
    IntegerKey(35, L"surround-decoder-enable", oru_set_surround_decoder_enable, {0, 1, 1}),
    IntegerKey(36, L"surround-boost", oru_set_surround_boost, {0, 96, 96}),
    IntegerKey(0, L"system-gain", oru_set_system_gain, {-2080, 480, 0}),
    IntegerKey(41, L"virtual-bass-mode", oru_set_virtual_bass_mode, {0, 3, 0}),
    BlobKey(46, L"virtual-bass-mix-freqs", L"0..375, 281..938",
            PairSetter{oru_set_virtual_bass_mix_freqs, {0, 375, 94}, {281, 938, 469}}),
    IntegerKey(43, L"virtual-bass-overall-gain", oru_set_virtual_bass_overall_gain, {-480, 0, 0}),
    IntegerKey(44, L"virtual-bass-slope-gain", oru_set_virtual_bass_slope_gain, {-3, 0, 0}),
    BlobKey(42, L"virtual-bass-src-freqs", L"30..90, 90..270",
            PairSetter{oru_set_virtual_bass_src_freqs, {30, 90, 35}, {90, 270, 160}}),
    BlobKey(45, L"virtual-bass-subgains", L"n, [n gains]",
            ListSetter{.set = SetVirtualBassSubgains, .arrays = 1, .highestCount = 3}),
    IntegerKey(56, L"virtualizer-front-speaker-angle-set", oru_set_virtualizer_front_speaker_angle,
               {1, 30, 5}),
    IntegerKey(57, L"virtualizer-height-speaker-angle-set",
               oru_set_virtualizer_height_speaker_angle, {1, 30, 5}),
    IntegerKey(58, L"virtualizer-surround-speaker-angle-set",
               oru_set_virtualizer_surround_speaker_angle, {1, 30, 5}),
    IntegerKey(2, L"volmax-boost", oru_set_volmax_boost, {0, 192, 144}),
    IntegerKey(10, L"volume-leveler-enable", oru_set_volume_leveler_enable, kSwitch),
    IntegerKey(11, L"volume-leveler-amount", oru_set_volume_leveler_amount, {0, 10, 7}),
    IntegerKey(7, L"volume-leveler-in-target", oru_set_volume_leveler_in_target, {-640, 0, -320}),
    IntegerKey(6, L"volume-leveler-out-target", oru_set_volume_leveler_out_target, {-640, 0, -320}),
    IntegerKey(8, L"volume-modeler-enable", oru_set_volume_modeler_enable, kSwitch),
    IntegerKey(5, L"volume-modeler-calibration", oru_set_volume_modeler_calibration,
               {-320, 320, 0}),
};

// For the keys that the host reads for itself. An unknown name does not compile.
consteval PROPERTYKEY EngineKeyNamed(std::wstring_view name) {
  const EngineKey* entry = kEngineKeys;
  while (entry->setting.name != name) ++entry;
  return entry->setting.key;
}

}  // namespace qel
