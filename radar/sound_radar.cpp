/*
 * Gathers interleaved audio into blocks, has the radar library analyse them and writes the sector
 * levels to the registry as text. The real-time thread runs CopyData and Process, which leaves the
 * text in m_text under m_textLock, raises m_newResult and signals m_wakeUp. The worker wakes on
 * that event, copies the text and publishes it at no more than the refresh rate. Init opens the
 * library and starts the worker; FreeMemories ends the worker before it releases what Init
 * acquired.
 */
#include "radar/sound_radar.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "blocks/flush_to_zero.h"
#include "engine/core/lock.h"
#include "engine/core/parameter.h"
#include "platform/registry.h"
#include "radar/layouts.h"

namespace qel {
namespace {

const EventLogger g_logger;

constexpr wchar_t kResultKey[] = L"SOFTWARE\\Corvane\\QEL\\Realtime\\";
constexpr char kResultValue[] = "SoundRadarResult";

constexpr std::wstring_view kProcessName = L"SoundRadar::Process";
constexpr std::wstring_view kCannotWork = L"Sound radar lib cannot work!";

constexpr int32_t kMinRefreshPeriodMs = 10;
constexpr int32_t kMaxRefreshPeriodMs = 500;

bool Allocate(PinnedMemory& memory, size_t size, const FunctionTrace& trace) {
  if (memory.Allocate(size)) return true;
  // Read before any other call can overwrite the thread's last error.
  const DWORD error = GetLastError();
  // Starts empty, so that the trace still gets a valid string if FormatMessageW finds no text.
  wchar_t message[256] = L"";
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 message, std::size(message), nullptr);
  trace.Log(TraceLevel::kFailure, L"VirtualAlloc Failed! Error: [0x%.8x]%s", error, message);
  return false;
}

// Returns the line to trace if it fails.
std::optional<std::wstring> Publish(const char* text) {
  UniqueRegistryKey key;
  LSTATUS status = registry_create(HKEY_LOCAL_MACHINE, kResultKey, key);
  if (status != ERROR_SUCCESS) {
    return FormatString(L"Failed to open registry,  error code is %d", status);
  }
  // The size of a REG_SZ value includes the terminating null, hence the + 1.
  status = RegSetValueExA(key.get(), kResultValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1));
  if (status != ERROR_SUCCESS) {
    return FormatString(L"Failed to write registry, error code is %d", status);
  }
  return std::nullopt;
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------

SoundRadar::SoundRadar() : m_wakeUp(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::SoundRadar");
  lock_init(m_textLock);
}

SoundRadar::~SoundRadar() {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::~SoundRadar");
  // The worker takes m_textLock, so it must have ended before the lock is deleted. When Init has
  // failed, it has already cleaned up.
  if (m_initialised) FreeMemories();
  lock_delete(m_textLock);
}

void SoundRadar::Init(uint32_t sampleRate) {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::Init");
  trace.Info(L"Sample rate = %d", sampleRate);

  const RadarInitInfo info{sampleRate};
  const size_t persistentSize = radar_query_persistent_size(info);
  if (persistentSize == 0) {
    trace.Log(TraceLevel::kFailure, L"Failed to query memory size for sound radar lib!");
    return;
  }
  m_blockFrames = radar_block_frames(sampleRate);
  if (!Allocate(m_persistent, persistentSize, trace)) return;
  // The instance lives inside m_persistent, so that memory has to outlast it.
  m_instance = radar_open(info, m_persistent.Get());

  if (Allocate(m_scratch, radar_query_scratch_size(info), trace)) {
    m_initialised = StartWorker();
    if (!m_initialised) trace.Log(TraceLevel::kFailure, L"Failed to start the sound radar thread!");
  }
  // Covers both a failed scratch allocation and a worker that did not start; the instance is
  // closed and the persistent memory released.
  if (!m_initialised) FreeMemories();
}

void SoundRadar::FreeMemories() {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::FreeMemories");
  if (m_worker) {
    // The flag goes up before the event, or the worker could wake, see no stop and wait again
    // while this thread waits for it for ever. It is not lowered again, so a later worker would
    // end at its first wake.
    m_stop = true;
    SetEvent(m_wakeUp.get());
    WaitForSingleObject(m_worker.get(), INFINITE);
    m_worker.reset();
  }
  // Closed before m_persistent is freed, because the instance is in that memory.
  if (m_instance) radar_close(std::exchange(m_instance, nullptr));
  m_persistent.Free();
  m_scratch.Free();
  m_initialised = false;
}

void SoundRadar::SetInputChannels(uint32_t channels) {
  // Frames that were gathered with another stride would be heard from the wrong speakers.
  if (store_if_changed(m_inputChannels, channels)) m_fill = 0;
}

RadarInputFormat SoundRadar::GetInputFormat() const {
  const RadarLayout* layout = radar_layout(m_inputChannels);
  return layout ? layout->format : RadarInputFormat::kNone;
}

// ---- Settings ----------------------------------------------------------------------------------

void SoundRadar::SetRefreshRate(int32_t rate) {
  // A rate of 20 gives 50 ms. A rate of 0 would divide by zero and takes the longest period
  // instead; a rate above 1000 divides to 0 and is raised to 10 ms.
  const int32_t periodMs = rate == 0 ? kMaxRefreshPeriodMs : 1000 / rate;
  m_refreshPeriodMs = std::clamp(periodMs, kMinRefreshPeriodMs, kMaxRefreshPeriodMs);
}

void SoundRadar::SetNoiseFloor(int32_t level) {
  if (m_initialised) radar_set_noise_floor(m_instance, level);
}

void SoundRadar::SetSensitivityBoost(int32_t boost) {
  if (m_initialised) radar_set_sensitivity_boost(m_instance, boost);
}

void SoundRadar::SetSmoothingAmount(int32_t amount) {
  // Negative amounts become 0 first, since the cast would turn them into huge values.
  if (m_initialised) radar_set_smoothing(m_instance, static_cast<uint32_t>(std::max(amount, 0)));
}

// ---- Real-time thread --------------------------------------------------------------------------

void SoundRadar::CopyData(const float* data, uint32_t frames) {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::CopyData");
  const size_t channels = m_inputChannels;
  // m_staging has room for kRadarMaxChannels at most, and Process indexes its array of starts by
  // the same count.
  if (channels > kRadarMaxChannels) return;
  while (frames > 0) {
    // Tested before copying, so a block that has just been filled waits for the next frame. If
    // blocks had 960 frames and 100 were held, 1000 new frames would add 860, have the block
    // processed and leave 140 in the next.
    if (m_fill >= m_blockFrames) {
      Process(m_staging.data(), m_blockFrames);
      m_fill = 0;
    }
    const uint32_t run = std::min(frames, m_blockFrames - m_fill);
    std::copy_n(data, run * channels, m_staging.data() + m_fill * channels);
    m_fill += run;
    data += run * channels;
    frames -= run;
  }
}

void SoundRadar::Process(float* block, uint32_t frames) {
  const FunctionTrace trace(g_logger, kKeywordApo, kProcessName);
  const FlushToZeroScope flush;
  const RadarInputFormat format = GetInputFormat();
  trace.Log(TraceLevel::kVerbose, L"Input format = %d", static_cast<uint32_t>(format));
  if (!m_initialised || m_enable != 1 || format == RadarInputFormat::kNone) {
    ReportCannotWork(trace);
    return;
  }
  // Ends the spell, so that the next failure is entered in the event log again.
  m_cannotWork = false;

  std::array<void*, kRadarMaxChannels> starts{};
  // The block is interleaved: channel c begins c samples in, and its samples lie m_inputChannels
  // apart.
  for (uint32_t c = 0; c < m_inputChannels; ++c) starts[c] = block + c;
  const BufferDescriptor input{m_inputChannels, m_inputChannels, SampleFormat::kFloat32,
                               starts.data()};
  const auto blocks = static_cast<int32_t>(frames / m_blockFrames);
  if (radar_prepare(m_instance, blocks, input, format) != kRadarAccepted) return;

  trace.Log(TraceLevel::kVerbose, L"Start to process audio data...");
  radar_process(m_instance, m_scratch.Get());
  // Formatted into a local first, so that the lock is held just for the copy of the array.
  const ResultText text = FormatResults(m_instance);
  {
    const LockScope lock(m_textLock);
    m_text = text;
  }
  // Raised after the text is stored and before the event is set. The other way round, the worker
  // could wake, find no new result and leave this one until the next wake.
  m_newResult = true;
  SetEvent(m_wakeUp.get());
}

// Every stream with the radar off comes here. The event log is another process, which the real-time
// thread does not wait for if there is a worker to do that.
void SoundRadar::ReportCannotWork(const FunctionTrace& trace) {
  trace.LogToEtwOnly(TraceLevel::kFailure, kCannotWork);
  // The exchange returns the previous state, so only the first failure of a spell gets past this
  // line.
  if (std::exchange(m_cannotWork, true)) return;
  if (m_worker) {
    // A count rather than a flag, so that several short spells before the worker's next turn still
    // get an entry each.
    ++m_spellsToLog;
    SetEvent(m_wakeUp.get());
  } else {
    g_logger.LogToEventLogOnly(kKeywordApo, kProcessName, kCannotWork);
  }
}

SoundRadar::ResultText SoundRadar::FormatResults(RadarInstance* instance) {
  std::array<int32_t, kRadarSectors> angles;
  std::array<int32_t, kRadarSectors> levels;
  radar_get_results(instance, nullptr, angles.data(), levels.data());

  ResultText text{};
  char* next = text.data();
  const auto append = [&](int32_t number, char separator) {
    // The limit &text.back() keeps one byte free for the separator. A pair takes at most 11
    // characters, as in "-2760,32767", and its separator makes 12, which is what ResultText
    // reserves per sector.
    next = std::to_chars(next, &text.back(), number).ptr;
    *next++ = separator;
  };
  for (uint32_t i = 0; i < kRadarSectors; ++i) {
    append(angles[i], ',');
    // The last separator is the null that ends the string for strlen in Publish.
    append(levels[i], i + 1 < kRadarSectors ? '|' : '\0');
  }
  return text;
}

// ---- Worker thread -----------------------------------------------------------------------------

bool SoundRadar::StartWorker() {
  if (!m_wakeUp) return false;
  m_worker.reset(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr)));
  // _beginthreadex returns 0 on failure, which becomes a null handle.
  return m_worker != nullptr;
}

unsigned SoundRadar::ThreadProc(void* radar) {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::ThreadProc");
  static_cast<SoundRadar*>(radar)->WorkerLoop();
  return 0;
}

void SoundRadar::WorkerLoop() {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::WorkerLoop");
  // The event resets itself and does not count, so several signals may end in one wake. What there
  // is to do is therefore read from the atomics.
  while (WaitForSingleObject(m_wakeUp.get(), INFINITE) == WAIT_OBJECT_0) {
    const bool stop = m_stop;  // Read first, so that a last spell is still entered.
    for (uint32_t spells = m_spellsToLog.exchange(0); spells > 0; --spells) {
      g_logger.LogToEventLogOnly(kKeywordApo, kProcessName, kCannotWork);
    }
    // A result still pending at the stop is not written.
    if (stop) return;
    if (m_newResult.exchange(false)) WriteResultIntoRegistry();
  }
}

void SoundRadar::WriteResultIntoRegistry() {
  const FunctionTrace trace(g_logger, kKeywordApo, L"SoundRadar::WriteResultIntoRegistry");
  ResultText text;
  {
    // The registry work happens after the lock is released, so the real-time thread never waits
    // for it.
    const LockScope lock(m_textLock);
    text = m_text;
  }
  // TakeWriteTurn comes last because it uses up the turn. A result that gets no turn is dropped,
  // and a later one takes its place.
  if (text[0] == '\0' || !TakeWriteTurn()) return;
  const std::optional<std::wstring> failure = Publish(text.data());
  if (failure && m_cannotPublish) {
    trace.LogToEtwOnly(TraceLevel::kFailure, *failure);
  } else if (failure) {
    trace.Log(TraceLevel::kFailure, *failure);
  }
  m_cannotPublish = failure.has_value();
}

// Results come only every 20 ms. The reference moves on by one period rather than to the present,
// so that the writes keep the refresh rate on average.
bool SoundRadar::TakeWriteTurn() {
  const uint64_t now = GetTickCount64();
  if (!m_lastWriteTick) {
    m_lastWriteTick = now;
    return true;
  }
  const uint32_t periodMs = m_refreshPeriodMs;
  // With a period of 50 ms and results every 20 ms, writes fall at 0, 60, 100, 160 and 200 ms,
  // which averages 50. Counting from the present would give 0, 60 and 120.
  if (now - *m_lastWriteTick < periodMs) return false;
  *m_lastWriteTick += periodMs;
  return true;
}

}  // namespace qel
