// Runs the radar library beside the processing and publishes its result for other programs:
//
//   HKLM\SOFTWARE\Corvane\QEL\Realtime, SoundRadarResult = "-2760,0|-2520,0|...|2760,0"
//
// That is one "angle,level" pair per sector, as radar_get_results gives them. The real-time thread
// gathers and analyses the blocks, without the heap; a worker thread does the registry's work.
//
// Failures here repeat many times a second. ETW gets every line, and the event log, which all
// programs share, only the first of each unbroken spell.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/logging/event_logger.h"
#include "platform/critical_section.h"
#include "platform/pinned_memory.h"
#include "platform/unique_handle.h"
#include "radar/radar.h"

namespace qel {

class SoundRadar {
 public:
  SoundRadar();
  ~SoundRadar();

  SoundRadar(const SoundRadar&) = delete;
  SoundRadar& operator=(const SoundRadar&) = delete;

  // ---- Set-up: while no other thread uses the object ----

  // Once. After a failure, and at 32000 Hz, nothing is ever analysed.
  void Init(uint32_t sampleRate);
  // Waits for the worker to end.
  void FreeMemories();

  void SetInputChannels(uint32_t channels);
  void SetOutputChannels(uint32_t channels) { m_outputChannels = channels; }
  uint32_t GetInputChannels() const { return m_inputChannels; }
  uint32_t GetOutputChannels() const { return m_outputChannels; }
  RadarInputFormat GetInputFormat() const;

  // ---- Real-time thread ----

  // Takes interleaved frames. A full block is analysed when the frame after it arrives.
  void CopyData(const float* data, uint32_t frames);

  // ---- Settings: any thread ----

  // On only for 1.
  void SetEnable(int32_t enable) { m_enable = enable; }
  // Registry writes per second: 2..100 [20].
  void SetRefreshRate(int32_t rate);
  // As the library's setters; ignored unless Init has succeeded.
  void SetNoiseFloor(int32_t level);
  void SetSensitivityBoost(int32_t boost);
  void SetSmoothingAmount(int32_t amount);

 private:
  using ResultText = std::array<char, kRadarSectors * std::size("-2760,32767") + 1>;

  static ResultText FormatResults(RadarInstance* instance);
  void Process(float* block, uint32_t frames);
  void ReportCannotWork(const FunctionTrace& trace);

  bool StartWorker();
  static unsigned ThreadProc(void* radar);
  void WorkerLoop();
  void WriteResultIntoRegistry();
  bool TakeWriteTurn();

  // Fixed by the set-up.
  RadarInstance* m_instance = nullptr;
  PinnedMemory m_persistent;
  PinnedMemory m_scratch;
  bool m_initialised = false;
  uint32_t m_inputChannels = 0;
  uint32_t m_outputChannels = 0;
  uint32_t m_blockFrames = radar_block_frames(48000);
  UniqueHandle m_worker;
  UniqueHandle m_wakeUp;

  // Shared between threads.
  std::atomic<int32_t> m_enable = 0;
  std::atomic<uint32_t> m_refreshPeriodMs = 50;
  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_newResult = false;
  std::atomic<uint32_t> m_spellsToLog = 0;  // Of not working, for the worker to enter.
  CriticalSection m_textLock;
  ResultText m_text{};

  // The worker's own.
  std::optional<uint64_t> m_lastWriteTick;
  bool m_cannotPublish = false;

  // The real-time thread's own.
  bool m_cannotWork = false;
  uint32_t m_fill = 0;  // Frames.
  std::array<float, radar_block_frames(192000) * kRadarMaxChannels> m_staging{};
};

}  // namespace qel
