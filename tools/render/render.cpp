/*
 * Runs a sound file through the component in periods and writes what comes out. render_file opens
 * the input, derives the stream's format from it and the options, and hands both to play, which
 * reads a period, processes it, and meters and writes the result until the output is silent.
 * Playback owns the component, endpoint and stream, and keeps the position from which both the
 * timed changes and the simulated clock are worked out. Errors travel as exceptions, and unwinding
 * unlocks the stream and removes the unfinished output.
 */
#include "tools/render/render.h"

#include <cstdio>
#include <stdexcept>

#include "host/logging/format.h"
#include "platform/linux/stand_in.h"
#include "tools/audio_engine/component.h"
#include "tools/audio_engine/endpoint.h"
#include "tools/audio_engine/stream.h"
#include "tools/render/report.h"
#include "tools/render/sound_file.h"

namespace qel::render {
namespace {

using namespace audio_engine;

// Gives the default period of 10 ms: 441 frames at 44100 Hz, 480 at 48000 Hz.
constexpr uint32_t kPeriodsPerSecond = 100;

// FAILED tests for the error codes alone, so a success code other than S_OK, such as S_FALSE,
// passes.
void check(HRESULT result, const char* step) {
  if (FAILED(result))
    throw std::runtime_error(WideToNarrow(FormatString(L"%s failed: 0x%08X", step, result)));
}

void print_trace_line(const stand_in::TraceLine& line) {
  std::fprintf(stderr, "%s\n", WideToNarrow(line.text).c_str());
}

// The watcher reports other registry writes too, so they are filtered by name here. The value must
// hold a wide string, or std::get throws.
void print_radar_result(const stand_in::RegistryWrite& write) {
  if (write.name != L"SoundRadarResult") return;
  std::puts(WideToNarrow(std::get<std::wstring>(write.value)).c_str());
}

// A locked stream on an endpoint, with the changes that are still to come.
class Playback {
 public:
  // The order matters: settings are stored before Initialize so that they are there when the
  // object starts, and the format is negotiated before the lock. If a step throws, the destructor
  // does not run, so unlock is called only for a stream that was locked.
  Playback(const Options& options, const StreamFormat& format)
      : endpoint_(options.form_factor), stream_(component_.create()), changes_(options.changes) {
    for (const Assignment& setting : options.settings) endpoint_.set(setting);
    check(stream_.initialize(endpoint_), "Initialize");
    if (const auto refusal = stream_.negotiate(format))
      throw std::runtime_error(describe(*refusal));
    check(stream_.lock(format), "LockForProcess");
  }
  ~Playback() { stream_.unlock(); }

  std::span<float> input() { return stream_.input(); }
  std::span<const float> output() const { return stream_.output(); }
  uint64_t position() const { return position_; }
  double seconds() const { return static_cast<double>(position_) / stream_.format().rate; }
  size_t changes_to_come() const { return changes_.size(); }

  // Returns whether the output is to be heard.
  bool run_period(uint32_t frames, APO_BUFFER_FLAGS flags) {
    // Comes before the position moves on, so a change is compared with the start of the period.
    // With periods of 10 ms, a change at 0.015 s is delivered before the period that starts at
    // 0.02 s.
    deliver_due_changes();
    // Moved on before the clock is set, so the clock shows the end of this period: 10 ms after the
    // first 480 frames at 48000 Hz.
    position_ += frames;
    // The stream runs far ahead of the clock. The radar's worker is shown the stream's time and is
    // waited for, so that it publishes what it would for a listener.
    stand_in::set_tick_count(position_ * 1000 / stream_.format().rate);
    const bool audible = stream_.process(frames, flags) == BUFFER_VALID;
    stand_in::wait_for_idle_threads();
    return audible;
  }

 private:
  // Takes due changes off the front of the span, several in one period if need be, and relies on
  // their being sorted by time.
  void deliver_due_changes() {
    for (; !changes_.empty() && changes_.front().seconds <= seconds();
         changes_ = changes_.subspan(1)) {
      endpoint_.change(changes_.front().assignment);
    }
  }

  // stream_ is made from component_, so component_ has to be declared first.
  Component component_;
  Endpoint endpoint_;
  Stream stream_;
  // A view into the caller's Options, which must outlive the playback.
  std::span<const TimedAssignment> changes_;
  uint64_t position_ = 0;  // In frames.
};

struct Outcome {
  LevelMeter input;
  LevelMeter output;
  double seconds = 0;
  size_t changes_missed = 0;
};

// After the file come silent periods, until the object says that its tail has ended.
Outcome play(const Options& options, const StreamFormat& format, SoundReader& reader,
             const std::atomic<bool>& interrupted) {
  // Comes before the writer, so a refused format fails before the output is opened.
  Playback playback(options, format);
  SoundWriter writer(options.output, format.rate, format.output_channels);
  // Trace lines and radar results may share the terminal with the percentage, which would
  // overwrite them.
  Progress progress(reader.frames(), !options.trace && !options.radar);
  Outcome outcome;
  for (;;) {
    // Looked at once a period. The throw skips finish(), so the writer's draft is removed.
    if (interrupted) throw std::runtime_error("interrupted");
    const uint32_t frames = reader.read(playback.input());
    // Meters just the frames that were read, since the last read may fill part of the buffer.
    outcome.input.add(playback.input().first(size_t{frames} * format.input_channels));
    // The file's last period may be short and is run at its real length. Once a read gives no
    // frames, full periods flagged as silent draw out the tail.
    const bool audible = frames > 0 ? playback.run_period(frames, BUFFER_VALID)
                                    : playback.run_period(format.period, BUFFER_SILENT);
    if (!audible) break;
    outcome.output.add(playback.output());
    writer.write(playback.output());
    // Set after the silence test, so the final silent period does not count towards the length.
    outcome.seconds = playback.seconds();
    progress.update(playback.position());
  }
  writer.finish();
  outcome.changes_missed = playback.changes_to_come();
  return outcome;
}

}  // namespace

void render_file(const Options& options, const std::atomic<bool>& interrupted) {
  const auto start = std::chrono::steady_clock::now();
  const auto watch = stand_in::watch_trace(options.trace ? print_trace_line : nullptr);
  bool radar_published = false;
  const auto radar_watch = stand_in::watch_registry([&](const stand_in::RegistryWrite& write) {
    radar_published = true;
    if (options.radar) print_radar_result(write);
  });
  SoundReader reader(options.input);
  // Unless the options say otherwise, the output has as many channels as the file, and the period
  // follows from the file's rate.
  const StreamFormat format{reader.rate(), reader.channels(),
                            options.channels.value_or(reader.channels()),
                            options.period.value_or(reader.rate() / kPeriodsPerSecond)};
  const Outcome outcome = play(options, format, reader, interrupted);

  if (outcome.changes_missed > 0) {
    std::fprintf(stderr, "note:  the sound ended before %zu of the --at changes\n",
                 outcome.changes_missed);
  }
  if (options.radar && !radar_published) {
    std::fputs(
        "note:  the radar gave no result; it must be on, and needs 2, 6 or 8 channels at "
        "44100 Hz or more\n",
        stderr);
  }
  outcome.input.print("in:", format.rate, format.input_channels);
  outcome.output.print("out:", format.rate, format.output_channels);
  // The time runs from before the input was opened until after the output was finished.
  print_speed(outcome.seconds, std::chrono::steady_clock::now() - start);
}

}  // namespace qel::render
