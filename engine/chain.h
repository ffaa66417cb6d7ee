// The fixed chain of stages that every block runs through, on the real-time thread and on committed
// settings alone.
//
// Its gain plan: sound arrives 18.06 dB down, the band section takes another 14 dB, and the
// limiter's make-up gain of 32.06 dB restores both. Of the gain that the settings ask for, the
// negative part is applied in the band section and the positive part just before the limiter.
#pragma once

#include "engine/core/band_power.h"
#include "engine/instance.h"

namespace qel {

// What the input and the settings decide for a block before any stage has run.
struct Route {
  ProcessingMode mode;
  uint32_t input_channels;
  uint32_t output_channels;  // Of the mode, before any custom matrix.
  bool mid_side = false;     // Stereo that stays stereo is measured as mid and side.
};

struct Block {
  OruInstance& engine;
  const RateConfig& rate;
  const Parameters& params;
  Route route;
  FrameSet frames;
  PlanarBuffer& samples;
  void* scratch;

  LogLevel remaining_gain = 0.0f;  // What is still to be applied.
  LogLevel optimizer_headroom = 0.0f;
  MeterGains meter_gains{};
  PerBand<LogLevel> meter_levels{};
};

// Leaves the block's output in `samples`.
ProcessResult oru_process_block(OruInstance& engine, const FrameSet& frames, PlanarBuffer& samples,
                                void* scratch);

// The stages, in their order.
void band_limit_lfe(Block& block);
void band_section(Block& block);
void convert_layout(Block& block);
void final_mix(Block& block);

// Adds silent channels until there are `channels`.
void pad_channels(FrameSet& frames, uint32_t channels);

}  // namespace qel
