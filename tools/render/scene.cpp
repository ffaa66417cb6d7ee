// qel-scene OUT: writes the 5.1 scene of `./dev run`. Plucked notes circle the listener over a soft
// chord, first quietly and then loudly: the circle is for the virtualizer, the step for the
// leveler.
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <vector>

#include "tools/render/sound_file.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr double kSeconds = 12;
constexpr double kTwoPi = 2 * std::numbers::pi;

enum Channel : uint32_t { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround, kChannels };

class Scene {
 public:
  // `wave` gives the sample for a time since `start`.
  template <class Wave>
  void add(Channel channel, double start, double seconds, const Wave& wave) {
    const auto first = static_cast<size_t>(start * kRate);
    const auto count = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < count && (first + i) * kChannels < samples_.size(); ++i) {
      samples_[(first + i) * kChannels + channel] +=
          static_cast<float>(wave(static_cast<double>(i) / kRate));
    }
  }

  const std::vector<float>& samples() const { return samples_; }

 private:
  std::vector<float> samples_ =
      std::vector<float>(static_cast<size_t>(kSeconds * kRate) * kChannels);
};

double note_hz(int semitones_above_a3) { return 220 * std::exp2(semitones_above_a3 / 12.0); }

// High partials die first, as on a string. They are what the ear locates the note by.
double pluck(double hz, double time) {
  constexpr int kPartials = 20;
  constexpr double kAttackSeconds = 0.002;
  double sum = 0;
  for (int k = 1; k <= kPartials; ++k) {
    sum += std::sin(kTwoPi * k * hz * time) * std::exp(-(5 + k) * time) / k;
  }
  return sum * std::min(time / kAttackSeconds, 1.0);
}

void add_circling_notes(Scene& scene) {
  constexpr std::array kClockwise = {kLeft, kCentre, kRight, kRightSurround, kLeftSurround};
  constexpr std::array kMelody = {0, 3, 7, 10, 12, 15, 12, 10, 7, 5};
  constexpr size_t kNotes = 30;
  constexpr double kNoteSpacing = 0.35;
  constexpr double kRingSeconds = 1.5;
  for (size_t n = 0; n < kNotes; ++n) {
    const double start = kNoteSpacing * static_cast<double>(n);
    const double gain = n < kNotes / 2 ? 0.06 : 0.35;
    const double hz = note_hz(kMelody[n % kMelody.size()]);
    scene.add(kClockwise[n % kClockwise.size()], start, kRingSeconds,
              [=](double t) { return gain * pluck(hz, t); });
  }
}

void add_chord(Scene& scene) {
  constexpr std::pair<Channel, int> kVoices[] = {
      {kLeft, -12}, {kRight, -5}, {kLeftSurround, 0}, {kRightSurround, 3}, {kLfe, -24}};
  constexpr double kGain = 0.012;
  for (const auto& [channel, note] : kVoices) {
    scene.add(channel, 0, kSeconds, [hz = note_hz(note)](double t) {
      return kGain * std::sin(std::numbers::pi * t / kSeconds) * std::sin(kTwoPi * hz * t);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: qel-scene OUT\n", stderr);
    return 2;
  }
  try {
    Scene scene;
    add_circling_notes(scene);
    add_chord(scene);
    qel::render::SoundWriter writer(argv[1], kRate, kChannels);
    writer.write(scene.samples());
    writer.finish();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qel-scene: %s\n", error.what());
    return 1;
  }
}
