// Trace lines for Event Tracing for Windows (ETW); failures also go to the Windows event log.
//
// Any thread may log. A line of up to 511 characters is built on the stack, so the real-time thread
// neither allocates nor locks for it. An entry in the event log, though, waits for another process.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/logging/format.h"
#include "platform/win32.h"

namespace qel {

enum class TraceLevel : uint8_t {
  kCritical = 1,
  kFailure = 2,
  kWarning = 3,
  kInformation = 4,
  kVerbose = 5,
};

inline constexpr uint32_t kKeywordApo = 0x2;     // The APO object, its settings and the radar.
inline constexpr uint32_t kKeywordApi = 0xFF00;  // AudioFormat.

// Each module of the component has one, with static lifetime.
class EventLogger {
 public:
  EventLogger();
  ~EventLogger();

  EventLogger(const EventLogger&) = delete;
  EventLogger& operator=(const EventLogger&) = delete;

  // Writes "function: message". Without an ETW registration nothing is written anywhere.
  template <class... Arguments>
  void Log(TraceLevel level, uint64_t keyword, std::wstring_view function, std::wstring_view format,
           const Arguments&... arguments) const {
    const std::array<FormatArgument, sizeof...(Arguments)> list{arguments...};
    const Line line{level, keyword, function, format, list};
    WriteToEtw(line);
    if (level <= TraceLevel::kFailure) WriteToEventLog(line);
  }

  // For a failure that repeats, and would push other programs' entries out of the event log.
  void LogToEtwOnly(TraceLevel level, uint64_t keyword, std::wstring_view function,
                    std::wstring_view message) const {
    WriteToEtw({level, keyword, function, message, {}});
  }
  // For a failure that a thread which may not wait has traced, and left to another to enter.
  void LogToEventLogOnly(uint64_t keyword, std::wstring_view function,
                         std::wstring_view message) const {
    WriteToEventLog({TraceLevel::kFailure, keyword, function, message, {}});
  }

 private:
  struct Line {
    void AppendTo(TextWriter& writer) const;

    TraceLevel level;
    uint64_t keyword;
    std::wstring_view function;
    std::wstring_view format;
    FormatArguments arguments;
  };

  void WriteToEtw(const Line& line) const;
  void WriteToEventLog(const Line& line) const;

  REGHANDLE m_registration = 0;
  HANDLE m_eventSource = nullptr;
};

// Logs "Enter" and "Leave" for a scope, and the lines in between under the same name.
class FunctionTrace {
 public:
  // `function` is a literal: the qualified name.
  FunctionTrace(const EventLogger& logger, uint32_t keyword, std::wstring_view function)
      : m_logger(logger), m_keyword(keyword), m_function(function) {
    Log(TraceLevel::kVerbose, L"Enter");
  }
  ~FunctionTrace() { Log(TraceLevel::kVerbose, L"Leave"); }

  FunctionTrace(const FunctionTrace&) = delete;
  FunctionTrace& operator=(const FunctionTrace&) = delete;

  template <class... Arguments>
  void Log(TraceLevel level, std::wstring_view format, const Arguments&... arguments) const {
    m_logger.Log(level, m_keyword, m_function, format, arguments...);
  }

  template <class... Arguments>
  void Info(std::wstring_view format, const Arguments&... arguments) const {
    Log(TraceLevel::kInformation, format, arguments...);
  }

  void LogToEtwOnly(TraceLevel level, std::wstring_view message) const {
    m_logger.LogToEtwOnly(level, m_keyword, m_function, message);
  }

 private:
  const EventLogger& m_logger;
  uint32_t m_keyword;
  std::wstring_view m_function;
};

}  // namespace qel
