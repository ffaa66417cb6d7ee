// Sound through the object.
#include <atomic>
#include <cmath>

#include "tests/host/host_fixture.h"
#include "tests/support/measures.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

using Streaming = HostTest;

// Frames in one engine block: 256 up to 48000 Hz, then growing with the rate, 512 at 96000 and
// 1024 at 192000.
size_t block_of(uint32_t rate) { return rate <= 48000 ? 256 : 256 * rate / 48000; }

// The stream must be locked, as its format tells how many channels to split the output into.
Audio play(Stream& stream, const Audio& input) {
  return deinterleave(stream.play(interleave(input)), stream.format().output_channels);
}

// As the framer alone passes it on.
Signal one_block_later(Signal signal) {
  // Sample 0 moves to index 256 and the last 256 samples fall off. The length stays the same, so
  // the result can be compared directly with a stream's output.
  signal.insert(signal.begin(), 256, 0.0f);
  signal.resize(signal.size() - 256);
  return signal;
}

TEST_F(Streaming, EveryRateAndLayoutGivesFiniteSound) {
  for (const uint32_t rate : kAllRates) {
    for (const uint32_t in : {1, 2, 6, 8}) {
      const Audio input = diffuse_noise(in, 12 * block_of(rate), -30);
      for (const uint32_t out : {1, 2, 6, 8}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << in << " to " << out);
        Stream stream = start({rate, in, out, rate / 100});
        const Audio output = play(stream, input);
        EXPECT_LT(peak(output), 1.0f);
        // The first eight of the twelve blocks are left out, which skips the start-up delay. The
        // tolerance is wide because mixing to another layout changes the level.
        EXPECT_NEAR(total_db(output, 8 * block_of(rate)), total_db(input), 12.0);
      }
    }
  }
}

TEST_F(Streaming, DefaultStereoIsTheInputFiveBlocksLater) {
  for (const uint32_t rate : kAllRates) {
    SCOPED_TRACE(rate);
    const Audio input = diffuse_noise(2, 40 * block_of(rate), -26);
    Stream stream = start({.rate = rate});
    const Audio output = play(stream, input);
    for (const size_t channel : {0, 1}) {
      // At 48000 Hz the delay is 5 * 256 = 1280 frames. The residue is what remains after the
      // delayed input is fitted, so a low one rules out more than a change of level.
      const Fit fit = fit_delayed(input[channel], output[channel], 5 * block_of(rate));
      EXPECT_NEAR(fit.gain_db, 0.0, 0.1);
      EXPECT_LT(fit.residue_db, -50.0);
    }
    // Starts at 1 so that the expected 0 must have been written by the call.
    HNSTIME latency = 1;
    EXPECT_EQ(stream->GetLatency(&latency), S_OK);
    EXPECT_EQ(latency, 0);
  }
}

TEST_F(Streaming, ThePeriodDoesNotChangeABit) {
  endpoint.set("virtualizer-enable=1");
  endpoint.set("volume-leveler-enable=1");
  const std::vector<float> input = interleave(diffuse_noise(6, 6000, -20));
  const std::vector<float> expected = start({48000, 6, 2, 480}).play(input);
  // Two silent outputs would be equal too, so the comparison below needs proof of sound first.
  ASSERT_GT(peak(expected), 0.01f);
  // Covers single frames, periods just below, at and just above the 256-frame block, and the whole
  // input at once.
  for (const uint32_t period : {1, 100, 255, 256, 257, 6000}) {
    EXPECT_TRUE(start({48000, 6, 2, period}).play(input) == expected) << period;
  }
}

TEST_F(Streaming, AChangedSettingIsHeard) {
  const Audio tone(2, sine(19200, 1000, 48000, 0.25));
  Stream stream = start();
  const double before = rms_db(second_half(play(stream, tone)[0]));
  endpoint.change("system-gain=-192");
  // The setting counts sixteenths of a decibel: -192 / 16 is -12 dB. The first half is skipped so
  // that the delay and the change itself do not enter the level.
  EXPECT_NEAR(rms_db(second_half(play(stream, tone)[0])), before - 12.0, 0.2);
}

TEST_F(Streaming, BypassCopiesChannelsOneBlockLater) {
  endpoint.set("bypass=1");
  const Audio input = diffuse_noise(8, 1000, -20);
  const Signal a = one_block_later(input[0]);
  const Signal b = one_block_later(input[1]);
  const Signal none(a.size());
  // Mono goes to the first two channels, stereo keeps its places and the remaining outputs are
  // silent. Going down, eight channels give their first two and stereo gives its left one; nothing
  // is mixed.
  const std::pair<uint32_t, Audio> cases[] = {{1, {a, a}},
                                              {1, {a, a, none, none, none, none}},
                                              {2, {a, b, none, none, none, none}},
                                              {8, {a, b}},
                                              {2, {a}}};
  for (const auto& [channels, expected] : cases) {
    Stream stream = start({48000, channels, static_cast<uint32_t>(expected.size())});
    EXPECT_TRUE(play(stream, {input.begin(), input.begin() + channels}) == expected)
        << channels << " to " << expected.size();
  }
}

TEST_F(Streaming, BypassIsReadAtEachLockAndNotBetween) {
  const Audio input = diffuse_noise(2, 1024, -20);
  const Signal copy = one_block_later(input[0]);
  Stream stream = start();
  const auto relock = [&stream] { return stream.unlock() == S_OK && stream.lock({}) == S_OK; };

  endpoint.change("bypass=1");
  // The stream is still locked, so the new value has no effect before the relock.
  EXPECT_FALSE(play(stream, input)[0] == copy);
  ASSERT_TRUE(relock());
  EXPECT_TRUE(play(stream, input)[0] == copy);  // With nothing left of the stream before.
  endpoint.set("bypass=0");
  ASSERT_TRUE(relock());
  EXPECT_FALSE(play(stream, input)[0] == copy);
}

TEST_F(Streaming, OutputStaysValidThroughTheTail) {
  // These are five blocks plus 100 frames: 5 * 256 + 100 = 1380, 5 * 512 + 100 = 2660 and 5 * 1024
  // + 100 = 5220.
  for (const auto& [rate, tail] : {std::pair{44100u, 1380}, {96000, 2660}, {192000, 5220}}) {
    // With a period of one frame, the number of valid calls is the tail's length in frames.
    Stream stream = start({.rate = rate, .period = 1});
    // The second round shows that a single valid frame starts a full tail again. The bound of 9999
    // ends the loop if the output stays valid.
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(stream.process(1), BUFFER_VALID);
      int valid = 0;
      while (valid < 9999 && stream.process(1, BUFFER_SILENT) == BUFFER_VALID) ++valid;
      EXPECT_EQ(valid, tail);
      EXPECT_EQ(stream.output().size(), 2u);
    }
  }
}

TEST_F(Streaming, WhatLiesInSilentOrInvalidBuffersIsNotHeard) {
  endpoint.set("bypass=1");
  Stream stream = start();
  for (int period = 0; period < 5; ++period) {
    // 960 samples are 480 stereo frames. The NANs serve both calls below, and one of them reaching
    // the output or the stored block would spoil the peak.
    std::fill_n(stream.input().begin(), 960, NAN);
    EXPECT_EQ(stream.process(480, BUFFER_INVALID), BUFFER_INVALID);
    EXPECT_TRUE(stream.output().empty());
    // A fresh stream begins with a tail to play out, so three silent periods, 1440 frames, come
    // out valid before the output turns silent.
    EXPECT_EQ(stream.process(480, BUFFER_SILENT), period < 3 ? BUFFER_VALID : BUFFER_SILENT);
    EXPECT_EQ(peak(stream.output()), 0.0f);
  }
}

TEST_F(Streaming, ALaterLockWithOtherChannelCountsStillSounds) {
  Stream stream = start();
  for (const auto& [in, out] : {std::pair{2u, 6u}, {8, 1}, {6, 8}, {1, 2}}) {
    ASSERT_EQ(stream.unlock(), S_OK);
    ASSERT_EQ(stream.lock({48000, in, out}), S_OK);
    const Audio input = diffuse_noise(in, 4800, -30);
    EXPECT_NEAR(total_db(play(stream, input), 2400), total_db(input), 12.0) << in << " to " << out;
  }
}

// At 32000 Hz the engine's two blocks are the only ones that a lock allocates.
TEST_F(Streaming, WithoutMemoryTheObjectCopiesForLife) {
  const Audio input = diffuse_noise(2, 1024, -20);
  for (const int granted : {0, 1}) {
    // Refuses the first block in one round and the second in the other, and just once, so that a
    // later attempt would succeed. The object must not make one.
    const Failure failure(Call::kVirtualAlloc, granted, 1);
    Stream stream = start({.rate = 32000});
    EXPECT_TRUE(failure.happened());
    // In the second round one block had been granted, and it has to be given back.
    EXPECT_EQ(in_use(Resource::kVirtualBlock), 0);
    EXPECT_EQ(in_use(Resource::kPinnedBlock), 0);

    // Changed settings, switching off and on among them, must not bring an engine back or touch
    // the one that is missing.
    for (const char* change : {"system-gain=-192", "disable=1", "disable=0"})
      endpoint.change(change);
    stream.unlock();
    ASSERT_EQ(stream.lock({32000, 2, 6}), S_OK);
    EXPECT_TRUE(play(stream, input)[1] == one_block_later(input[1]));
  }
}

TEST_F(Streaming, MemoryIsPinnedIfPossibleAndUsedEitherWay) {
  const std::vector<float> input = interleave(diffuse_noise(2, 3000, -20));
  Stream pinned = start({.rate = 32000});
  EXPECT_EQ(in_use(Resource::kPinnedBlock), 2);
  // Made after the first stream has its pins, so it hits the second stream alone and the count
  // stays at 2.
  const Failure failure(Call::kVirtualLock);
  Stream unpinned = start({.rate = 32000});
  EXPECT_TRUE(failure.happened());
  EXPECT_EQ(in_use(Resource::kPinnedBlock), 2);
  EXPECT_TRUE(unpinned.play(input) == pinned.play(input));
}

TEST_F(Streaming, APeriodIsTracedAndDoesNotAllocate) {
  Stream stream = start({48000, 8, 2});
  {
    // The scope ends the log before allocations are counted, since collecting lines allocates.
    const TraceLog log;
    stream.process(1);
    const auto address = [](const float* buffer) {
      // Eight digits and the terminator. The trace shows the low 32 bits of an address, so the
      // cast drops the rest.
      char text[9];
      std::snprintf(text, sizeof text, "%08X",
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer)));
      return std::string(text);
    };
    EXPECT_EQ(
        log.after("CQELAPO::"),
        (Lines{"APOProcess: Enter", "QEL_oru_processLoop: Enter", "QEL_oru_processLoop: Leave",
               "APOProcess: IN = 0x" + address(stream.input().data()),
               "APOProcess: OUT = 0x" + address(stream.output().data()), "APOProcess: Leave"}));
  }
  // With the radar on, so that its analysis and its text are built on this thread too.
  std::atomic<int> radar_results = 0;
  const auto watch = stand_in::watch_registry([&](const auto&) { ++radar_results; });
  endpoint.change("sound-radar-enable=1");
  endpoint.change("virtualizer-enable=1");
  // Takes up the two changed settings before counting starts, so that any allocation this needs is
  // left out.
  stream.process(480);
  const size_t allocations = allocation_count();
  // The ten silent periods are 4800 frames, enough to run through the tail and into silence, so
  // those paths are counted as well.
  for (int period = 0; period < 40; ++period)
    stream.process(480, period < 30 ? BUFFER_VALID : BUFFER_SILENT);
  EXPECT_EQ(allocation_count(), allocations);
  // Results may still be on their way; waiting makes the check below independent of timing.
  // Without a result the radar would not have run, and the count would prove little.
  stand_in::wait_for_idle_threads();
  EXPECT_GT(radar_results, 0);
}

}  // namespace
}  // namespace qel::test
