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

// What the band analysis reads for a full-scale signal as it arrives: -24.06 dB.
inline constexpr LogLevel kLevelReference = -0.18509077f;
inline constexpr LogLevel kBandSectionLoss = level_from_db(-14);
inline constexpr LogLevel kHighestGain = level_from_db(44);
// Takes back the 10 dB that the LFE carries through the chain.
inline constexpr float kLfePlaybackLoss = 0.31622776f;

// What the input and the settings decide for a block before any stage has run.
struct Route {
  ProcessingMode mode;
  uint32_t input_channels;
  uint32_t output_channels;  // Of the mode, before any custom matrix.
  bool headphones = false;
  bool speakers = false;
  bool upmix = false;
  bool mid_side = false;  // Stereo that stays stereo is measured as mid and side.
  // The upper band stays stereo, and the output stage remixes it in one step.
  bool direct_upper_band = false;

  bool virtualized() const { return headphones || speakers; }
};

// The gain that the settings ask for.
struct GainBudget {
  LogLevel total;
  LogLevel calibration;  // Its part that matches the speakers' level, which the meters leave out.
  LogLevel remaining;    // What the stages so far have not applied.
};

struct Block {
  OruInstance& engine;
  const RateConfig& rate;
  const Parameters& params;
  const Modules& modules;
  ChainState& state;
  FrameSet frames;
  PlanarBuffer& samples;
  void* scratch;

  Route route{};
  GainBudget gain{};
  LogLevel optimizer_headroom = 0.0f;
  MeterGains meter_gains{};
  PerBand<LogLevel> meter_levels{};
};

// Leaves the block's output in `samples`.
ProcessResult oru_process_block(OruInstance& engine, const FrameSet& frames, PlanarBuffer& samples,
                                void* scratch);

// The stages, in their order.
void band_limit_lfe(Block& block);
void classify_content(Block& block);
void input_stage(Block& block);
void band_section(Block& block);
void virtualize_for_headphones(Block& block);
void virtualize_for_speakers(Block& block);
void convert_layout(Block& block);
void add_virtual_bass(Block& block);
void equalize_channels(Block& block);
void final_mix(Block& block);
void synthesise_output(Block& block);

// Change the layout of the main frame and the upper band together. Padding adds silent channels.
void fold_channels(FrameSet& frames, uint32_t target, DownmixGains gains, ConversionMode mode);
void pad_channels(FrameSet& frames, uint32_t channels);

}  // namespace qel
