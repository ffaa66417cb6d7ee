// The content classifier (KV). It leaves the sound as it is: about ten times a second it judges
// whether the programme is speech, music, effects or noise, and from that tells the leveler, the
// TQA, the dialog enhancer, the surround compressor and the speaker virtualizer how strongly to
// act.
//
//   frame -> front end -> feature stage -> scoring -> steering
//
// All of it belongs to the real-time thread. docs/classifier.md describes the models.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/frame_buffer.h"
#include "engine/core/steering.h"
#include "modules/spatial/classifier/decision.h"

namespace qel {

struct KvModule;

struct KvConfig {
  uint32_t sample_rate = 48000;  // The processing rate: 32000, 44100 or 48000 Hz.
  // The models are trained with these two at their defaults.
  float input_gain = 1.0f;
  uint16_t exponent_offset = 3;  // The frame is taken to lie this many times 6 dB below the input.
};

size_t kv_query_mem();
size_t kv_query_scratch();
// The module starts disabled.
KvModule* kv_create(const KvConfig& config, void* memory);
// A disabled module that is enabled starts afresh.
void kv_init(KvModule& module, bool enable);
// Afterwards the module is disabled and its memory may be freed.
void kv_free(KvModule& module);

// One block. It reads the first 77 bins of the left, right and centre channels. The steering is
// {1, 0, 0, 0, 1} until the first decision, in block 21, and {1, 1, 0, 0, 1} while disabled.
void kv_process(KvModule& module, const FrameBuffer& frame, KvSteering& steering, void* scratch);

// The decision in force. It counts as new if it was made in the last block.
KvDecision kv_last_decision(const KvModule& module);

}  // namespace qel
