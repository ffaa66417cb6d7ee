// One faulty program must not spoil the sound of all the others for long.
#include <cmath>

#include "tests/host/host_fixture.h"
#include "tests/support/measures.h"
#include "tests/support/presets.h"

namespace qel::test {
namespace {

using Recovery = HostTest;

constexpr uint32_t kRate = 48000;
// In frames at 48000 Hz, the burst runs from 192000 to 196800. Measuring starts at 436800, five
// seconds after its end, and covers the last half second, up to 460800.
constexpr size_t kBurstStart = 4 * kRate;
constexpr size_t kBurstEnd = kBurstStart + kRate / 10;
constexpr size_t kRecovered = kBurstEnd + 5 * kRate;
constexpr size_t kLength = kRecovered + kRate / 2;

// Plucked notes that move from channel to channel, over a quiet wash.
Audio music(size_t channels) {
  constexpr size_t kNoteFrames = kRate / 4;
  constexpr int kSemitones[] = {0, 7, 12, 16, -12, 9, 4, 19};
  Audio audio = diffuse_noise(channels, kLength, -40);
  // Only whole notes are placed: 460800 / 12000 gives 38, and the 4800 frames left over hold
  // nothing but the wash.
  for (size_t note = 0; (note + 1) * kNoteFrames <= kLength; ++note) {
    // Twelve semitones double the pitch, so note 2 has 440 Hz.
    const double hz = 220 * std::exp2(kSemitones[note % 8] / 12.0);
    const Signal tone =
        mixed(sine(kNoteFrames, hz, kRate, 0.15), sine(kNoteFrames, 3 * hz, kRate, 0.05));
    for (size_t i = 0; i < kNoteFrames; ++i) {
      const float sample = tone[i] * std::exp(-3.0f * i / kNoteFrames);
      // A note is added twice, to one of the first two channels and to one of them all. With eight
      // channels note 5 sounds in channels 1 and 5; with two, both additions meet in the same
      // channel.
      audio[note % 2][note * kNoteFrames + i] += sample;
      audio[note % channels][note * kNoteFrames + i] += sample;
    }
  }
  return audio;
}

Audio with_burst(Audio audio) {
  constexpr float kRubbish[] = {NAN, INFINITY, -INFINITY, 1e38f, -1e38f};
  for (uint32_t c = 0; c < audio.size(); ++c) {
    // Noise within 2.49 either way becomes 0.01 to 4.99 after adding 2.5, so the index stays
    // between 0 and 4. The channel number as seed gives the channels different rubbish.
    const Signal dice = white_noise(kBurstEnd - kBurstStart, 2.49f, c);
    for (size_t i = 0; i < dice.size(); ++i)
      audio[c][kBurstStart + i] = kRubbish[static_cast<size_t>(dice[i] + 2.5f)];
  }
  return audio;
}

TEST_F(Recovery, FiveSecondsAfterABurstOfRubbishTheLevelIsBack) {
  for (const char* setting : kEverythingOn) endpoint.set(setting);
  for (const uint32_t channels : {2, 8}) {
    const Audio input = music(channels);
    for (const uint32_t form_factor : {Headphones, Speakers}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, form factor " << form_factor);
      endpoint.set({PKEY_AudioEndpoint_FormFactor, form_factor});
      // A new stream for each call keeps the disturbed run from leaving anything behind for the
      // undisturbed one it is compared with.
      const auto play = [&](const Audio& audio) {
        return deinterleave(start({kRate, channels, 2}).play(interleave(audio)), 2);
      };
      const Audio disturbed = play(with_burst(input));
      // The ceiling is checked over the whole output, the burst included; the level is compared
      // from kRecovered on.
      EXPECT_LE(peak(disturbed), kOutputCeiling);
      EXPECT_NEAR(total_db(disturbed, kRecovered), total_db(play(input), kRecovered), 3.0);
    }
  }
}

}  // namespace
}  // namespace qel::test
