// A few figures of the measured head that the headphone tables come from, taken straight from its
// impulse responses, so that the tests need not read those.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace qel::test {

// How much louder and earlier the near ear hears one of the virtual speakers.
struct HeadDirection {
  struct Level {
    uint32_t rate;  // Whose parameter band this is.
    double low_hz;
    double high_hz;
    double db;
  };
  struct Delay {
    double hz;
    double ms;
  };
  std::vector<Level> levels;  // From 1 to 8 kHz.
  std::vector<Delay> delays;  // Below 1.5 kHz.
};

extern const HeadDirection kHeadFront, kHeadSurround, kHeadSide, kHeadBack, kHeadHeight;

// The far ear's response over the near ear's, for a real speaker close to the centre.
struct HeadCrosstalk {
  struct Probe {
    double hz;
    std::complex<double> ratio;
  };
  int32_t degrees;
  std::vector<Probe> probes;  // Every third of an octave from 500 to 8000 Hz.
};

extern const std::vector<HeadCrosstalk> kHeadCrosstalk;

}  // namespace qel::test
