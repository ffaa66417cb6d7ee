// What qel-render tells the user, on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "tools/audio_engine/stream.h"

namespace qel::render {

class LevelMeter {
 public:
  void add(std::span<const float> samples);
  // One line: the format, the length, the peak and the RMS level.
  void print(const char* label, uint32_t rate, uint32_t channels) const;

 private:
  uint64_t samples_ = 0;
  double energy_ = 0;
  float peak_ = 0;
};

// A percentage that rewrites itself, and is gone at the end. Only on a terminal.
class Progress {
 public:
  Progress(uint64_t total_frames, bool wanted);
  ~Progress();

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(uint64_t frames);

 private:
  uint64_t total_frames_;
  bool active_;
  int shown_percent_ = -1;
};

void print_speed(double sound_seconds, std::chrono::duration<double> elapsed);

std::string describe(const audio_engine::FormatRefusal& refusal);

}  // namespace qel::render
