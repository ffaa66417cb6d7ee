// The radar as other programs see it: from the COM object's input to the registry value.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

#include "tests/host/host_fixture.h"
#include "tests/radar/radar_stream.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

using Times = std::vector<uint64_t>;

Times write_times(const RadarStream& radar) {
  Times times;
  for (const auto& write : radar.writes) times.push_back(write.milliseconds);
  return times;
}

TEST(SoundRadar, NoiseFromEachSpeakerPeaksInItsSectorAtEveryRate) {
  // Stands for the channel that has no direction; noise in it must light no sector.
  constexpr int kLfe = 999;
  const std::vector<int> layouts[] = {
      {85, -85}, {30, -30, 0, kLfe, 150, -150}, {30, -30, 0, kLfe, 150, -150, 90, -90}};
  for (const uint32_t rate : kRadarRates) {
    for (const std::vector<int>& azimuths : layouts) {
      const auto channels = static_cast<uint32_t>(azimuths.size());
      for (uint32_t c = 0; c < channels; ++c) {
        RadarStream radar({rate, channels, 2, rate / 100});
        radar.play(solo(channels, c, pink_noise(radar.frames(100), -15)));
        const Sectors expected = azimuths[c] == kLfe ? Sectors{} : Sectors{sector_at(azimuths[c])};
        EXPECT_EQ(lit(radar.levels()), expected) << c << " of " << channels << " at " << rate;
      }
    }
  }
}

TEST(SoundRadar, TwoIndependentSourcesShowAsTwoSectors) {
  for (const double second_db : {-15.0, -20.0}) {
    // With no boost the scale ends at 0 dB. At the default top of -25 dB both sources would be at
    // the upper end and not stand out as peaks.
    RadarStream radar({.input_channels = 8}, {"sound-radar-sensitivity-boost=0"});
    Audio audio = solo(8, 0, pink_noise(radar.frames(1000), -15, 1));
    audio[7] = pink_noise(radar.frames(1000), second_db, 2);
    radar.play(audio);

    // Chance correlation within a block may light a neighbour for a moment.
    const SectorLevels levels = radar.levels();
    Sectors peaks;
    // The two end sectors are left out, since a peak is judged against both neighbours. The
    // threshold of 2000 is a little under 2 dB above the floor.
    for (uint32_t i = 1; i + 1 < kRadarSectors; ++i) {
      if (levels[i] > std::max({levels[i - 1], levels[i + 1], 2000})) peaks.push_back(i);
    }
    // Peaks are found in rising order: -90 degrees is sector 5 and 30 degrees is sector 13.
    EXPECT_EQ(peaks, (Sectors{sector_at(-90), sector_at(30)})) << second_db;
  }
}

TEST(SoundRadar, PublishesSilenceWhenTheFrameAfterTheFirstBlockArrives) {
  RadarStream radar;
  const Signal rubbish = white_noise(960, 1.0f);
  // The flag says silence, so the noise in the buffer must not count: the text below has levels of
  // zero.
  radar.play({rubbish, rubbish}, BUFFER_SILENT);
  // 960 frames fill the block, but it is handed over with the frame that follows it.
  EXPECT_TRUE(radar.writes.empty());
  radar.play(silence(2, 1));
  ASSERT_EQ(radar.writes.size(), 1u);
  // 24 pairs of angle and level. The angles count sixteenths of a degree, so the steps of 240 from
  // -2760 to 2760 are 15 degrees each.
  EXPECT_EQ(
      radar.writes[0].text,
      L"-2760,0|-2520,0|-2280,0|-2040,0|-1800,0|-1560,0|-1320,0|-1080,0|-840,0|-600,0|-360,0|"
      L"-120,0|120,0|360,0|600,0|840,0|1080,0|1320,0|1560,0|1800,0|2040,0|2280,0|2520,0|2760,0");
}

TEST(SoundRadar, PublishesTheLongestTextWhole) {
  // -3 is raised to 1, which keeps nothing, so the first block already reaches the full level.
  // Noise at -10 dB is above the top of the scale, which gives five digits in each sector.
  RadarStream radar({}, {"sound-radar-smoothing-amount=-3"});
  radar.play(diffuse_noise(2, radar.frames(30), -10));
  SectorLevels full;
  full.fill(32767);
  EXPECT_EQ(radar.levels(), full);
  EXPECT_TRUE(radar.writes.at(0).text.ends_with(L"|2520,32767|2760,32767"));
}

// Blocks are analysed at 30, 50, 70 ... ms.
TEST(SoundRadar, WritesKeepTheRefreshRateOnAverage) {
  const Times every_block = {30, 50, 70, 90, 110, 130};
  // 20 writes a second are due 50 ms apart, counted from when a write was due and not from when it
  // happened: after 30 come 80, 130 and 180, met by the blocks at 90, 130 and 190. Counting from
  // the write at 90 would give 150 instead. Rates of 1 and 0 are raised to 2 a second; 200 is cut
  // to 100, whose 10 ms are shorter than a block.
  const std::pair<int, Times> cases[] = {
      {20, {30, 90, 130, 190, 230, 290}},
      {7, {30, 190, 330, 470}},  // 142 ms.
      {1, {30, 530, 1030}},
      {0, {30, 530, 1030}},
      {200, every_block},
      {-5, every_block},
  };
  for (const auto& [rate, expected] : cases) {
    RadarStream radar({}, {"sound-radar-refresh-rate=" + std::to_string(rate)});
    radar.play_silence(expected.back() + 10);
    EXPECT_EQ(write_times(radar), expected) << rate;
  }
}

TEST(SoundRadar, AfterAPauseTheWritesCatchUpWithTheClock) {
  RadarStream radar;
  radar.play_silence(40);
  radar.endpoint.change("sound-radar-enable=0");
  radar.play_silence(160);
  radar.endpoint.change("sound-radar-enable=1");
  radar.play_silence(200);
  // The write at 30 leaves the next one due at 80. After the pause each block from 210 on is
  // written and moves the due time on by 50 ms, until 290 meets 280. From there the pace is
  // normal: 330, then 380 met at 390.
  EXPECT_EQ(write_times(radar), (Times{30, 210, 230, 250, 270, 290, 330, 390}));
}

TEST(SoundRadar, TheResultsDoNotDependOnThePeriod) {
  // Four blocks and the frame that hands over the fourth. The 960 frames of silence further down
  // complete the fifth and hand it over too.
  const Audio audio = diffuse_noise(6, 4 * 960 + 1, -22);
  std::vector<std::wstring> texts;
  for (const uint32_t period : {480, 7, 961, 4000}) {
    // At 100 a second a write falls due sooner than the next block, so the last block is written
    // as well.
    RadarStream radar({48000, 6, 6, period}, {"sound-radar-refresh-rate=100"});
    radar.play(audio);
    radar.play_silence(20);  // One block alone, so that the worker cannot skip it.
    texts.push_back(radar.writes.back().text);
    // Equal texts would prove little if their levels were zero.
    EXPECT_FALSE(lit(radar.levels()).empty());
    EXPECT_EQ(texts.back(), texts.front()) << period;
  }
}

TEST(SoundRadar, ALaterLockWithAnotherLayoutDropsTheFramesOfTheOldOne) {
  RadarStream radar;
  // One full block that still waits for its next frame. If it outlived the unlock, the first frame
  // of the new layout would hand it over.
  radar.play(solo(2, 0, pink_noise(960, -10)));
  ASSERT_EQ(radar.stream.unlock(), S_OK);
  ASSERT_EQ(radar.stream.lock({.input_channels = 8}), S_OK);
  radar.play(solo(8, 5, pink_noise(radar.frames(100), -10)));
  EXPECT_EQ(lit(radar.levels()), Sectors{sector_at(-150)});
}

TEST(SoundRadar, LeavesTheSoundAsItIsBitForBit) {
  for (const StreamFormat& format : {StreamFormat{}, StreamFormat{192000, 8, 8, 1920}}) {
    const Audio audio = diffuse_noise(format.input_channels, 10 * format.period, -20);
    // The stream without the radar is destroyed at the end of this statement, before the second
    // one takes over the clock.
    const std::vector<float> off = RadarStream(format, {"sound-radar-enable=0"}).play(audio);
    RadarStream radar(format);
    const std::vector<float> on = radar.play(audio);
    EXPECT_FALSE(radar.writes.empty());
    // Two silent outputs would match as well, so there has to be sound.
    EXPECT_GT(rms_db(on), -25);
    ASSERT_EQ(on.size(), off.size());
    EXPECT_EQ(std::memcmp(on.data(), off.data(), on.size() * sizeof(float)), 0);
  }
}

TEST(SoundRadar, NeverAllocatesOnTheRealTimeThread) {
  for (const char* setting : {"sound-radar-enable=0", "sound-radar-enable=1"}) {
    RadarStream radar({.input_channels = 8}, {setting});
    const size_t allocations = allocation_count();
    // The stream is driven directly, as play() builds vectors. The 4800 frames include the
    // hand-over of four blocks.
    for (int period = 0; period < 10; ++period) radar.stream.process(480);
    EXPECT_EQ(allocation_count(), allocations) << setting;
  }
}

// The radar takes its two blocks before the engine takes its own. Without an engine the keys are
// not read at the lock, and the radar waits for a notification.
TEST(SoundRadar, ListensEvenWhileTheObjectCopiesItsInputThrough) {
  for (const bool bypassed : {true, false}) {
    std::optional<Failure> no_engine;
    // Lets two allocations pass and fails the third, which is the engine's first.
    if (!bypassed) no_engine.emplace(Call::kVirtualAlloc, 2, 1);
    RadarStream radar({}, {bypassed ? "bypass=1" : "bypass=0"});
    if (!bypassed) radar.endpoint.change("sound-radar-enable=1");
    const Audio input = solo(2, 1, pink_noise(radar.frames(50), -15));
    const std::vector<float> output = radar.play(input);
    ASSERT_FALSE(radar.writes.empty()) << bypassed;
    EXPECT_EQ(lit(radar.levels()), Sectors{sector_at(-85)}) << bypassed;

    const std::vector<float> sent = interleave(input);
    // 256 stereo frames, by which the output lags the input. The last 512 samples sent have not
    // come out yet and are left out of the comparison.
    constexpr size_t kEngineBlock = 2 * 256;
    EXPECT_TRUE(std::equal(sent.begin(), sent.end() - kEngineBlock, output.begin() + kEngineBlock))
        << bypassed;
  }
}

size_t count(const Lines& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
}

constexpr char kCannotWork[] = "SoundRadar::Process: Sound radar lib cannot work!";

TEST(SoundRadar, EachKeyHasItsPlaceInTheStoreAndItsTraceRow) {
  // The two numbers after the name are the limits of the value, such as 2 and 100 for the refresh
  // rate; the last column is the value itself.
  const struct {
    DWORD pid;
    int32_t value;
    std::string row;
  } keys[] = {
      {1, 0, "enable                     |     0 |     1 |    DEFAULT | 0"},
      {10, -480, "noise-floor                | -2400 |   -16 |    DEFAULT | -480"},
      {11, 400, "sensitivity-boost          |     0 |  2400 |    DEFAULT | 400"},
      {12, 5, "smoothing-amount           |     1 |    50 |    DEFAULT | 5"},
      {20, 20, "refresh-rate               |     2 |   100 |    DEFAULT | 20"},
  };
  RadarStream radar;
  for (const auto& [pid, value, row] : keys) {
    TraceLog log;
    radar.endpoint.change({{make_guid("51F0A8D3-2E68-4C9A-8D14-C3A7E6092B5F"), pid}, value});
    EXPECT_EQ(count(log.lines, "CQELAPO::UpdatePropertyKeys_SoundRadar: | sound-radar-" + row), 1u);
    // One changed key must trace its own row and no other of the radar's.
    EXPECT_EQ(count(log.lines, "| sound-radar-"), 1u);
  }
}

TEST(SoundRadar, TheScaleFollowsItsKeysFromTheLockAndFromANotification) {
  // On the default scale -27.5 dB is halfway from -30 to -25 dB. A floor of -560 is -35 dB and
  // lifts it to 7.5 / 10; a boost of 320 puts the top at -20 dB and lowers it to 2.5 / 10.
  const struct {
    const char* setting;
    double fraction, kept_per_block;
  } cases[] = {{"sound-radar-noise-floor=-560", 0.75, 0.8},
               {"sound-radar-sensitivity-boost=320", 0.25, 0.8},
               {"sound-radar-smoothing-amount=20", 0.5, 0.95}};
  // Six blocks, and 480 frames to hand over the sixth at 130 ms, when a write is due at the
  // default refresh rate.
  const Audio tone = solo(2, 0, sine(6 * 960 + 480, 5000, 48000, std::sqrt(2.0) * from_db(-27.5)));
  for (const auto& c : cases) {
    for (const bool notified : {false, true}) {
      RadarStream radar({}, {notified ? "pregain=0" : c.setting});
      if (notified) radar.endpoint.change(c.setting);
      radar.play(tone);
      EXPECT_NEAR(radar.levels()[sector_at(85)],
                  32768 * c.fraction * (1 - std::pow(c.kept_per_block, 6)), 10)
          << c.setting << ' ' << notified;
    }
  }
}

TEST(SoundRadar, AFullReadSkipsItsKeysWithoutAStoredVirtualizerSwitch) {
  RadarStream radar({}, {"disable=1"});
  // The assignment is parsed for its key alone; the store then gets an empty value under that key.
  const PROPERTYKEY virtualizer = parse_assignment("virtualizer-enable=0").key;
  radar.endpoint.store().set(virtualizer, {});
  // This change makes the object read its keys in full. The read passes over the radar's, so the
  // enable=1 from the constructor is not seen.
  radar.endpoint.change("disable=0");
  radar.play_silence(100);
  EXPECT_TRUE(radar.writes.empty());
}

TEST(SoundRadar, WhileItCannotWorkEveryBlockIsTracedAndTheEventLogHearsOfItOnce) {
  // Four reasons: switched off, a switch value other than 1, a single channel, and a rate that the
  // library refuses.
  const std::pair<StreamFormat, const char*> cases[] = {
      {{}, "sound-radar-enable=0"},
      {{}, "sound-radar-enable=2"},
      {{.input_channels = 1}, "sound-radar-enable=1"},
      {{.rate = 32000}, "sound-radar-noise-floor=-500"},
  };
  for (const auto& [format, setting] : cases) {
    TraceLog log;
    RadarStream radar(format, {setting});
    // One frame more than five blocks, so five are handed over and traced.
    radar.play(silence(format.input_channels, 5 * 960 + 1));
    EXPECT_TRUE(radar.writes.empty());
    EXPECT_EQ(count(log.failures, kCannotWork), 5u);
    EXPECT_EQ(count(log.event_log, kCannotWork), 1u);
    EXPECT_EQ(count(log.event_log, "Failed to query memory size for sound radar lib!"),
              format.rate == 32000 ? 1u : 0u);
  }
}

TEST(SoundRadar, EachNewSpellReachesTheEventLogByWayOfTheWorker) {
  int entries = 0;
  // Built on the thread that drives the stream, so the captured id is that of the real-time
  // thread. The count needs no lock, as play_silence() waits for the worker before it returns.
  const auto watch = stand_in::watch_event_log(
      [&entries, real_time = std::this_thread::get_id()](const stand_in::EventLogEntry& entry) {
        EXPECT_EQ(entry.text, L"[SFX_GAME]: SoundRadar::Process: Sound radar lib cannot work!");
        EXPECT_NE(std::this_thread::get_id(), real_time);
        ++entries;
      });
  RadarStream radar({}, {"sound-radar-refresh-rate=100"});
  // 0 begins a spell, 1 ends it, the next 0 begins another, and 2 carries that one on: two entries
  // for three rounds without writes.
  for (const std::string enable : {"0", "1", "0", "2"}) {
    radar.endpoint.change("sound-radar-enable=" + enable);
    radar.writes.clear();
    radar.play_silence(100);
    EXPECT_EQ(radar.writes.empty(), enable != "1");
  }
  EXPECT_EQ(entries, 2);
}

TEST(SoundRadar, AFailedSetUpIsTracedAndLeavesTheSoundPlaying) {
  const struct {
    Call call;
    int64_t skipped;
    const char* line;
  } cases[] = {
      {Call::kVirtualAlloc, 0, "SoundRadar::Init: VirtualAlloc Failed! Error: [0x00000008]Not"},
      {Call::kVirtualAlloc, 1, "SoundRadar::Init: VirtualAlloc Failed! Error: [0x00000008]Not"},
      {Call::kBeginThread, 0, "SoundRadar::Init: Failed to start"},
      {Call::kCreateEvent, 0, "SoundRadar::Init: Failed to start"},
  };
  for (const auto& c : cases) {
    // Compared again once the stream is gone: a set-up that fails halfway must give back what it
    // had taken.
    const stand_in::Usage before = stand_in::usage();
    const int blocks_before = in_use(Resource::kVirtualBlock);
    {
      TraceLog log;
      const Failure failure(c.call, c.skipped, 1);
      RadarStream radar({}, {"sound-radar-noise-floor=-500", "sound-radar-sensitivity-boost=1",
                             "sound-radar-smoothing-amount=1"});
      EXPECT_GT(rms_db(radar.play(diffuse_noise(2, radar.frames(100), -20))), -25);
      EXPECT_EQ(count(log.failures, c.line), 1u) << c.line;
      // 100 ms are exactly five blocks, and the fifth still waits for its next frame.
      EXPECT_EQ(count(log.failures, kCannotWork), 4u);
      // Only the engine's two blocks are held.
      EXPECT_EQ(in_use(Resource::kVirtualBlock), blocks_before + 2);
    }
    EXPECT_EQ(stand_in::usage(), before);
  }
}

TEST(SoundRadar, AFailedWriteIsTracedAndTriedAgain) {
  const std::pair<Call, const char*> cases[] = {
      {Call::kRegCreateKey, "Failed to open registry,  error code is 5"},
      {Call::kRegSetValue, "Failed to write registry, error code is 5"},
  };
  for (const auto& [call, line] : cases) {
    TraceLog log;
    RadarStream radar;
    for (int spell = 0; spell < 2; ++spell) {
      // The attempts at 30, 90 and 130 ms fail and the one at 190 succeeds; the second round fails
      // at 230, 290 and 330 and succeeds at 390. A failed attempt uses up its turn, and the
      // success in between makes the next failure a new spell for the event log.
      const Failure failure(call, 0, 3);
      radar.play_silence(200);
    }
    EXPECT_EQ(write_times(radar), (Times{190, 390}));
    EXPECT_EQ(count(log.failures, line), 6u);
    EXPECT_EQ(count(log.event_log, line), 2u);
    // The key is closed even when setting the value has failed.
    EXPECT_EQ(in_use(Resource::kRegistryKey), 0);
  }
}

TEST(SoundRadarThreads, SettersTheWorkerAndReleaseRaceTheRealTimeThread) {
  const stand_in::Usage before = stand_in::usage();
  std::atomic<int> writes = 0;
  {
    const auto watch = stand_in::watch_registry([&](const stand_in::RegistryWrite& write) {
      const auto& text = std::get<std::wstring>(write.value);
      // 23 bars separate 24 entries, so a text that was cut short would show here.
      EXPECT_EQ(std::count(text.begin(), text.end(), L'|'), 23) << text;
      ++writes;
    });
    Endpoint endpoint;
    endpoint.set("sound-radar-enable=1");
    // Declared after the watch and the endpoint, so it is stopped and joined before either goes
    // away.
    const std::jthread settings([&](const std::stop_token& stop) {
      for (int i = 1; !stop.stop_requested(); ++i) {
        for (const std::string key :
             {"sensitivity-boost=", "smoothing-amount=", "refresh-rate=", "noise-floor=-"}) {
          endpoint.change("sound-radar-" + key + std::to_string(i % 100));
        }
        endpoint.change("sound-radar-enable=1");
      }
    });

    // Each object is released on the real-time thread, just after it has woken its worker.
    const std::vector<float> input = interleave(diffuse_noise(2, 8 * 960 + 1, -20));
    for (int round = 0; round < 20; ++round) {
      Stream stream(create_apo(DllGetClassObject));
      ASSERT_EQ(stream.initialize(endpoint), S_OK);
      ASSERT_EQ(stream.lock({}), S_OK);
      std::thread([&input, round, owned = std::move(stream)]() mutable {
        owned.play(input);
        // The first round waits for the worker, so that a write is sure to happen; the others go
        // straight on to the release.
        if (round == 0) stand_in::wait_for_idle_threads();
      }).join();
    }
  }
  EXPECT_GT(writes, 0);
  EXPECT_EQ(stand_in::usage(), before);
}

}  // namespace
}  // namespace qel::test
