// Programmes that no model was trained on, to go with babble() and pink_noise().
#pragma once

#include <cmath>
#include <numbers>

#include "tests/support/signals.h"

namespace qel::test {

// A plucked arpeggio over a bass, at about -24 dB.
inline Signal tune(size_t length, double rate) {
  constexpr int kSemitones[] = {12, 16, 19, 24, 19, 16, 14, 17, 21, 26, 21, 17};
  Signal signal(length);
  const auto pluck = [&](size_t start, int semitone, double seconds) {
    const double step = 2 * std::numbers::pi * 130.81 * std::exp2(semitone / 12.0) / rate;
    for (size_t i = 0; start + i < length && i < seconds * rate; ++i) {
      const double fade = 1 - i / (seconds * rate);
      signal[start + i] += 0.06 * fade * std::sin(step * i + fade * std::sin(step * i));
    }
  };
  for (size_t note = 0; note * rate / 4 < length; ++note) {
    pluck(note * rate / 4, kSemitones[note % 12], 0.8);
    if (note % 6 == 0) pluck(note * rate / 4, kSemitones[note % 12] - 24, 2.0);
  }
  return signal;
}

// Irregular shots that ring out.
inline Signal gunfire(size_t length, double rate) {
  Signal signal = pink_noise(length, -16);
  const Signal triggers = white_noise(length, 1.0f, 7);
  double envelope = 1;
  for (size_t i = 0; i < length; ++i) {
    envelope = triggers[i] > 1 - 8 / rate ? 1 : envelope * (1 - 7 / rate);
    signal[i] *= envelope;
  }
  return signal;
}

}  // namespace qel::test
