/*
 * Plays audio period by period through the audio object and records what the radar writes to the
 * registry. For each period the clock is moved on first, then the period is processed, then the
 * worker is waited for, so a write is stamped with the end of the period that caused it. The
 * registry watch fills the list of writes, and the last of them is parsed back into levels. Member
 * order matters: the stream comes last, so it starts after the watch and is gone before the watch
 * and the list.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/stand_in.h"
#include "tests/radar/radar_rig.h"
#include "tools/audio_engine/component.h"
#include "tools/audio_engine/endpoint.h"
#include "tools/audio_engine/stream.h"

namespace qel::test {

// A locked stream through the COM object, with the radar on unless a setting says otherwise. The
// tick count follows the stream, and the worker has finished when a period returns.
class RadarStream {
 public:
  struct Write {
    uint64_t milliseconds;
    std::wstring text;
  };

  explicit RadarStream(const audio_engine::StreamFormat& format = {},
                       std::initializer_list<std::string> settings = {}) {
    endpoint.set("sound-radar-enable=1");
    for (const std::string& setting : settings) endpoint.set(setting);
    EXPECT_EQ(stream.initialize(endpoint), S_OK);
    EXPECT_EQ(stream.lock(format), S_OK);
  }
  ~RadarStream() { stand_in::set_tick_count(std::nullopt); }

  size_t frames(uint32_t milliseconds) const {
    return size_t{stream.format().rate} * milliseconds / 1000;
  }

  // Returns the interleaved output.
  std::vector<float> play(const Audio& audio, APO_BUFFER_FLAGS flags = BUFFER_VALID) {
    const std::vector<float> input = interleave(audio);
    std::vector<float> output;
    for (size_t done = 0; done < input.size(); done += stream.input().size()) {
      const size_t count = std::min(stream.input().size(), input.size() - done);
      std::copy_n(&input[done], count, stream.input().begin());
      position_ += count / audio.size();
      stand_in::set_tick_count(now());
      stream.process(static_cast<uint32_t>(count / audio.size()), flags);
      stand_in::wait_for_idle_threads();
      output.insert(output.end(), stream.output().begin(), stream.output().end());
    }
    return output;
  }
  void play_silence(uint32_t milliseconds) {
    play(silence(stream.format().input_channels, frames(milliseconds)));
  }

  // Of the last write.
  SectorLevels levels() const {
    SectorLevels levels{};
    // With no write yet the index wraps round and at() throws.
    std::wistringstream text(writes.at(writes.size() - 1).text);
    // Skips the angle and its comma, at most 6 characters as in "-2760,", then reads the level and
    // drops the bar after it.
    for (int32_t& level : levels) (text.ignore(6, L',') >> level).ignore();
    return levels;
  }

  audio_engine::Endpoint endpoint;
  std::vector<Write> writes;

 private:
  // 1440 frames at 48000 Hz make 30 ms.
  uint64_t now() const { return position_ * 1000 / stream.format().rate; }

  uint64_t position_ = 0;
  stand_in::Watch watch_ = stand_in::watch_registry([this](const stand_in::RegistryWrite& write) {
    EXPECT_EQ(write.key, L"HKLM\\SOFTWARE\\Corvane\\QEL\\Realtime");
    EXPECT_EQ(write.name, L"SoundRadarResult");
    writes.push_back({now(), std::get<std::wstring>(write.value)});
  });

 public:
  audio_engine::Stream stream{audio_engine::create_apo(DllGetClassObject)};
};

}  // namespace qel::test
