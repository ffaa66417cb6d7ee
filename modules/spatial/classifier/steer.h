// Turns the classifier's jumpy confidences into steering values that move slowly enough not to be
// heard moving.
#pragma once

#include <cstdint>

#include "modules/spatial/classifier/decision.h"

namespace qel {

// The share of its old value that each smoother keeps: the hold per slot, the others per block.
struct KvSteerRates {
  float hold;          // 0.36 s
  float fall;          // 1.09 s
  float rise;          // 1.96 s
  float flag;          // 0.43 s
  float virtualizer;   // 2.67 s
  float leveler_hold;  // The blocks of 12 s, divided by 4096.
};

// The leveler treats a mixed soundtrack differently from plain speech or music, and changes its
// mind only on evidence that lasts about ten seconds.
struct KvLevelerMode {
  static constexpr int32_t kIdle = -1;

  float average = 0.0f;         // Of the secondary confidence.
  int32_t hold_blocks = kIdle;  // Until the flag turns.
  bool mixed = false;
  float smoothed_flag = 0.0f;
};

struct KvSteerState {
  KvSteerRates rates{};
  // Confidences that jump up at once and sink slowly.
  float speech = 0.0f;
  float music = 0.0f;
  float noise = 0.0f;
  float effects = 0.0f;
  float secondary = 0.0f;  // Smoothed both ways.

  float tqa = 0.0f;
  float surround_compressor = 0.0f;
  float virtualizer = 0.0f;
  KvLevelerMode leveler;
};

void kv_steer_init(KvSteerState& state, uint32_t sample_rate);

// Once per slot.
void kv_steer_peak_hold(KvSteerState& state, const KvDecision& decision);

// Once per block each, in any order. All give 0..1.

// Low for noise, which must not be raised, and in a mixed soundtrack also for effects.
float kv_steer_leveler(KvSteerState& state);
// High for music without speech.
float kv_steer_tqa(KvSteerState& state);
// High for speech.
inline float kv_steer_dialog(const KvSteerState& state) { return state.speech; }
// High for music without speech or effects.
float kv_steer_surround_compressor(KvSteerState& state);
// Low for music alone.
float kv_steer_virtualizer(KvSteerState& state);

}  // namespace qel
