// qel-soak [SEED]: one COM object plays an hour of sound, with random settings, relocks and
// silences. It must not grow, drift or stay silent.
#include <malloc.h>

#include <cstdio>
#include <fstream>

#include "fuzz/checks.h"
#include "fuzz/com_rig.h"
#include "fuzz/values.h"
#include "host/all_settings.h"
#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::fuzz {
namespace {

using namespace audio_engine;

constexpr uint32_t kRate = 48000;
constexpr uint64_t kMinute = 60 * kRate;
constexpr size_t kDelayFrames = 5 * 256;
constexpr double kProbeDb = -20;
// Settings may take 70 dB off the probe: a low out target, and the process optimizer's cuts.
constexpr double kQuietestProbeDb = -100;
// The allocator keeps freed blocks at hand, and a few pages are first touched late.
constexpr size_t kHeapSlack = 256 * 1024;
constexpr size_t kResidentSlack = 1024 * 1024;

struct Footprint {
  size_t heap;
  size_t resident;
  stand_in::Usage system;
};

Footprint measure_footprint(const char* when) {
  constexpr size_t kPageBytes = 4096;
  malloc_trim(0);
  const auto heap = mallinfo2();
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages >> pages;
  const Footprint footprint = {heap.uordblks + heap.hblkhd, pages * kPageBytes, stand_in::usage()};
  std::printf("memory %s: %zu KiB of heap, %zu KiB resident\n", when, footprint.heap / 1024,
              footprint.resident / 1024);
  return footprint;
}

class Soak {
 public:
  explicit Soak(Choices& choices) : choices_(choices) {
    std::erase_if(settings_, [](const Setting& setting) {
      return setting.key == APOCONTROL_LockForProcess || setting.key == APOCONTROL_MaxInstance;
    });
    require(stream_.initialize(endpoint_) == S_OK && stream_.lock({kRate}) == S_OK,
            "the stream starts");
  }

  void play_until(uint64_t frame) {
    while (frames_ < frame) {
      for (uint32_t count = choices_.below(12); count > 0; --count) change_setting();
      if (choices_.one_in(4)) relock(draw_stream_format(choices_));
      const bool silent = choices_.one_in(5);
      silences_ += silent;
      Sound sound = Sound::draw(choices_);
      play(sound, choices_.between(1, 100) * kRate / 10, silent ? BUFFER_SILENT : BUFFER_VALID);
      if (silent || choices_.one_in(2)) require_sound();
    }
    std::printf(
        "%.1f min: %u changes, %u relocks, %u silences; the quietest of %u probes: %.1f dB\n",
        static_cast<double>(frames_) / kMinute, changes_, relocks_, silences_, probes_,
        quietest_db_);
  }

  // With its defaults the object is a plain delay, as it was when new.
  void require_exact_delay() {
    for (const Setting& setting : settings_) change(setting, default_of(setting));
    relock({});
    Sound unheard;
    play(unheard, 5 * kRate, BUFFER_SILENT);
    const test::Audio input = test::diffuse_noise(2, kRate, -26);
    const test::Audio output = test::deinterleave(stream_.play(test::interleave(input)), 2);
    frames_ += input[0].size();
    const test::Fit fit = test::fit_delayed(input[0], output[0], kDelayFrames);
    std::printf("at a delay of %zu frames: gain %.2f dB, residue %.1f dB\n", kDelayFrames,
                fit.gain_db, fit.residue_db);
    require(std::abs(fit.gain_db) < 0.1 && fit.residue_db < -50, "the delay is exact");
  }

 private:
  // A blob's last values stay with the engine, where they rest while their stage is off.
  static StoredValue default_of(const Setting& setting) {
    if (setting.type != ValueType::kInteger) return {};
    return setting.range.tracedAsDefault;
  }

  void change(const Setting& setting, const StoredValue& value) {
    endpoint_.change({setting.key, value, setting.store});
  }

  void change_setting() {
    const Setting& setting = choices_.among(settings_);
    // Any one of three keys switches the features off, so mostly they are taken away again.
    const bool remove = setting.type == ValueType::kUnsigned && !choices_.one_in(4);
    change(setting, remove ? StoredValue()
                           : draw_value(choices_, setting, stream_.format().output_channels));
    ++changes_;
  }

  void relock(StreamFormat format) {
    format.rate = kRate;
    require(stream_.unlock() == S_OK && stream_.lock(format) == S_OK, "the stream locks again");
    ++relocks_;
  }

  void play(Sound& sound, uint32_t frames, APO_BUFFER_FLAGS flags) {
    const size_t allocations = test::allocation_count();
    const uint32_t period = stream_.format().period;
    for (const uint64_t end = frames_ + frames; frames_ < end;) {
      const uint32_t count = choices_.one_in(16) ? 1 + choices_.below(period) : period;
      play_period(stream_, sound, count, flags);
      require_under_ceiling(stream_.output());
      frames_ += count;
    }
    require(test::allocation_count() == allocations, "no period allocates");
  }

  // Only the three gains and a mix matrix may mute. All other settings stay as they are.
  void require_sound() {
    for (const char* setting : {"system-gain=0", "pregain=0", "postgain=0", "output-mode=0,0"})
      endpoint_.change(setting);
    const test::Audio noise =
        test::diffuse_noise(stream_.format().input_channels, kRate / 2, kProbeDb);
    const double level_db = test::rms_db(test::second_half(stream_.play(test::interleave(noise))));
    frames_ += noise[0].size();
    quietest_db_ = std::min(quietest_db_, level_db);
    ++probes_;
    require(level_db > kQuietestProbeDb, "noise is heard");
  }

  Choices& choices_;
  std::vector<Setting> settings_ = AllSettings();
  Endpoint endpoint_{Headphones};
  Stream stream_ = create_stream();
  uint64_t frames_ = 0;
  uint32_t changes_ = 0;
  uint32_t relocks_ = 0;
  uint32_t silences_ = 0;
  uint32_t probes_ = 0;
  double quietest_db_ = 0;
};

void soak_for_an_hour(uint32_t seed) {
  const std::vector<uint8_t> bytes = random_bytes(seed, size_t{4} << 20);
  Choices choices(bytes);
  Soak soak(choices);
  soak.play_until(2 * kMinute);
  soak.require_exact_delay();
  const Footprint early = measure_footprint("early on");

  for (uint64_t minutes = 10; minutes <= 60; minutes += 10) soak.play_until(minutes * kMinute);
  require(!choices.exhausted(), "the random decisions last");
  soak.require_exact_delay();
  const Footprint late = measure_footprint("at the end");
  require(late.heap <= early.heap + kHeapSlack && late.system == early.system &&
              late.resident <= early.resident + kResidentSlack,
          "memory does not grow");
}

}  // namespace
}  // namespace qel::fuzz

int main(int count, char** arguments) {
  const auto seed = count > 1 ? qel::audio_engine::parse_number<uint32_t>(arguments[1]) : 1;
  if (!seed || count > 2) {
    std::fputs("usage: qel-soak [SEED]\n", stderr);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qel::fuzz::soak_for_an_hour(*seed);
  std::puts("soak: passed");
  return 0;
}
