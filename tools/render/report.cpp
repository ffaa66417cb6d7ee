/*
 * Measures levels and words the lines that the user sees on standard error. LevelMeter gathers
 * sums over many calls to add and turns them into decibels only in print. Progress redraws one
 * terminal line and wipes it when destroyed, also when an exception ends the work. The describe
 * functions build on one another, so formats read the same in summaries and refusals.
 */
#include "tools/render/report.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qel::render {
namespace {

// The rate is rounded to whole hertz, so 44100.0 reads "44100 Hz".
std::string describe(uint32_t channels, double rate) {
  return std::to_string(channels) + (channels == 1 ? " channel at " : " channels at ") +
         std::to_string(std::llround(rate)) + " Hz";
}

std::string describe(const UNCOMPRESSEDAUDIOFORMAT& format) {
  return describe(format.dwSamplesPerFrame, format.fFramesPerSecond);
}

}  // namespace

// Separate lanes let the compiler vectorise the sums.
void LevelMeter::add(std::span<const float> samples) {
  constexpr size_t kLanes = 8;
  // These float sums last for one call and are then added to the double total, so rounding does
  // not build up over a long file.
  std::array<float, kLanes> energy{};
  std::array<float, kLanes> peak{};
  const auto measure = [&](size_t lane, float sample) {
    energy[lane] += sample * sample;
    peak[lane] = std::max(peak[lane], std::abs(sample));
  };
  samples_ += samples.size();
  for (; samples.size() >= kLanes; samples = samples.subspan(kLanes)) {
    for (size_t lane = 0; lane < kLanes; ++lane) measure(lane, samples[lane]);
  }
  // Fewer than eight samples are left, and they go to the first lane: 963 samples make 120 rounds
  // and a rest of 3.
  for (const float sample : samples) measure(0, sample);
  for (size_t lane = 0; lane < kLanes; ++lane) {
    energy_ += energy[lane];
    peak_ = std::max(peak_, peak[lane]);
  }
}

// The count covers the samples of all channels, so 96000 of them in stereo at 48000 Hz last 1 s. A
// peak of 1.0 is 0 dBFS, and a full-scale sine has a level of about -3.0. With no samples the
// divisor becomes 1, which avoids 0/0, and the level prints as -inf.
void LevelMeter::print(const char* label, uint32_t rate, uint32_t channels) const {
  const double seconds = static_cast<double>(samples_) / channels / rate;
  const double power = energy_ / static_cast<double>(std::max<uint64_t>(samples_, 1));
  std::fprintf(stderr, "%-6s %s, %.2f s, peak %.1f dBFS, level %.1f dBFS\n", label,
               describe(channels, rate).c_str(), seconds, 20 * std::log10(peak_),
               10 * std::log10(power));
}

// A total of zero makes it inactive, which also keeps update() from dividing by zero.
Progress::Progress(uint64_t total_frames, bool wanted)
    : total_frames_(total_frames), active_(wanted && total_frames > 0 && isatty(STDERR_FILENO)) {}

Progress::~Progress() {
  // Returns to the start of the line and erases to its end.
  if (active_) std::fputs("\r\033[K", stderr);
}

void Progress::update(uint64_t frames) {
  if (!active_) return;
  // The tail runs on past the file's length, so the count is capped and the display stays at 100.
  const int percent = static_cast<int>(100 * std::min(frames, total_frames_) / total_frames_);
  // Prints only when the number changes, not for each period. The initial -1 lets 0 % appear.
  if (percent != shown_percent_) std::fprintf(stderr, "\rrendering %3d %%", percent);
  shown_percent_ = percent;
}

void print_speed(double sound_seconds, std::chrono::duration<double> elapsed) {
  std::fprintf(stderr, "speed: %.0f times real time (%.2f s)\n", sound_seconds / elapsed.count(),
               elapsed.count());
}

std::string describe(const audio_engine::FormatRefusal& refusal) {
  std::string line = std::string(refusal.of_input ? "an input" : "an output") + " of " +
                     describe(refusal.requested) + " is not supported";
  if (refusal.suggested) line += "; the object suggests " + describe(*refusal.suggested);
  return line;
}

}  // namespace qel::render
