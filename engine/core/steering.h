#pragma once

#include <cstdint>

namespace qel {

// How strongly each stage should act on the current programme, 0..1. The content classifier or the
// caller supplies the values; a stage follows its value only while its steering switch is on.
struct KvSteering {
  float leveler = 1.0f;
  float tqa = 1.0f;
  float dialog_enhancer = 0.0f;
  float surround_compressor = 0.0f;
  float virtualizer = 1.0f;
};

// The steering values of a call's last block, in Q31.
struct ProcessResult {
  int32_t leveler;
  int32_t tqa;
  int32_t dialog_enhancer;
  int32_t surround_compressor;
  int32_t virtualizer;
};

}  // namespace qel
