/*
 * Turns many processing stages on together, so that a test can run them in combination. An
 * existing instance is switched through its setters, while an endpoint gets name=value strings.
 * The two sets are not equal: the strings add the virtualizer and the radar, but have no entry for
 * the surround decoder, the regulator, the graphic equalizer, the bass enhancer, the audio
 * optimizer or the virtual bass mode.
 */
#pragma once

#include "engine/oru.h"

namespace qel::test {

// Switches on every stage that the instance has, with settings that make it act.
inline void enable_everything(OruInstance* engine, bool enable = true) {
  // The loop can deduce one function type only because all these setters have the same signature;
  // one with other parameters needs a call of its own, as below. The flag arrives as 1 or 0, also
  // in the height filter's mode.
  for (const auto set :
       {oru_set_volume_leveler_enable, oru_set_volume_modeler_enable, oru_set_tqa_enable,
        oru_set_dialog_enhancer_enable, oru_set_surround_decoder_enable,
        oru_set_bass_extraction_enable, oru_set_process_optimizer_enable,
        oru_set_height_filter_mode, oru_set_regulator_enable, oru_set_regulator_speaker_dist_enable,
        oru_set_graphic_equalizer_enable, oru_set_bass_enhancer_enable,
        oru_set_audio_optimizer_enable, oru_set_kv_tqa_steering_enable,
        oru_set_kv_lq_leveler_steering_enable, oru_set_kv_dialog_enhancer_steering_enable,
        oru_set_kv_surround_compressor_steering_enable, oru_set_kv_virtualizer_steering_enable}) {
    set(engine, enable);
  }
  // Both amounts are set to 10 even when `enable` is false; by then the loop has already passed
  // false to the enhancer's switch.
  oru_set_dialog_enhancer_amount(engine, 10);
  oru_set_dialog_enhancer_ducking(engine, 10);
  // This takes a mode instead of a flag, so `enable` has to be mapped to 3 or 0.
  oru_set_virtual_bass_mode(engine, enable ? 3 : 0);
}

// The same for an endpoint, with the virtualizer and the radar.
inline constexpr const char* kEverythingOn[] = {"virtualizer-enable=1",
                                                "virtualizer-height-enable=1",
                                                "volume-leveler-enable=1",
                                                "volume-modeler-enable=1",
                                                "tqa-enable=1",
                                                "dialog-enhancer-enable=1",
                                                "dialog-enhancer-amount=10",
                                                "dialog-enhancer-ducking=10",
                                                "bass-extraction-enable=1",
                                                "process-optimizer-enable=1",
                                                "height-filter-mode=1",
                                                "kv-dialog-enhancer-steering-enable=1",
                                                "kv-lq-leveler-steering-enable=1",
                                                "kv-tqa-steering-enable=1",
                                                "kv-surround-compressor-steering-enable=1",
                                                "kv-virtualizer-steering-enable=1",
                                                "sound-radar-enable=1"};

}  // namespace qel::test
