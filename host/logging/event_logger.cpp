/*
 * Turns a traced line into text and hands it to ETW or to the Windows event log. Both write
 * functions pass a closure to WithText, which picks stack or heap for the text and then calls the
 * system with it. The two handles are opened in the constructor and only read until the destructor
 * closes them, so logging itself changes no state of the logger.
 */
#include "host/logging/event_logger.h"

#include <utility>

namespace qel {
namespace {

constexpr GUID kProvider = make_guid("7A4C2E91-5D36-4B8F-A0E2-9C17F4B6D350");
constexpr wchar_t kEventSource[] = L"Corvane QEL3";
constexpr size_t kStackCharacters = 512;

// By keyword. Other programs share the scheme; this one logs only as SFX_GAME and API.
constexpr std::pair<uint32_t, std::wstring_view> LogComponentNames[] = {
    {0x1, L"SFX"},
    {kKeywordApo, L"SFX_GAME"},
    {0x4, L"MFX"},
    {0x8, L"EFX"},
    {0x10, L"CAPTURE"},
    {0xFF, L"APO"},
    {0x100, L"API_CLIENT"},
    {0x200, L"API_SERVER"},
    {0x400, L"API_SETTINGS"},
    {0x800, L"API_DEVICES"},
    {0x1000, L"API_TUNING"},
    {kKeywordApi, L"API"},
    {0x10000, L"APP_PANEL"},
    {0x20000, L"APP_TRAY"},
    {0x40000, L"APP_OVERLAY"},
    {0x80000, L"APP_SERVICE"},
    {0x100000, L"APP_SETUP"},
    {0x200000, L"APP_UPDATE"},
    {0x400000, L"APP_DIAGNOSTICS"},
    {0xFF0000, L"APP"},
};

std::wstring_view ComponentName(uint64_t keyword) {
  for (const auto& [mask, name] : LogComponentNames) {
    // The whole keyword must match, not just a bit of it: 0x2 gives SFX_GAME although 0xFF
    // contains that bit, and 0x3 gives an empty name.
    if (mask == keyword) return name;
  }
  return {};
}

// Hands `deliver` the terminated text that `write` makes; from the heap only if it is long.
template <class Write, class Deliver>
void WithText(const Write& write, const Deliver& deliver) {
  wchar_t buffer[kStackCharacters];
  TextWriter writer(buffer);
  write(writer);
  writer.Append(L'\0');
  // The length includes the terminator and goes on counting past the end of the buffer, so 511
  // characters fit and 512 do not. In the long case the text is made afresh, and `write` runs
  // three times in all; it must give the same text each time.
  if (writer.Length() <= kStackCharacters) {
    deliver(buffer);
  } else {
    deliver(WriteToString(write).c_str());
  }
}

}  // namespace

EventLogger::EventLogger() {
  if (EventRegister(&kProvider, nullptr, nullptr, &m_registration) != ERROR_SUCCESS)
    m_registration = 0;
  m_eventSource = RegisterEventSourceW(nullptr, kEventSource);
}

EventLogger::~EventLogger() {
  if (m_registration != 0) EventUnregister(m_registration);
  if (m_eventSource) DeregisterEventSource(m_eventSource);
}

void EventLogger::Line::AppendTo(TextWriter& writer) const {
  writer.Append(function);
  writer.Append(L": ");
  writer.AppendFormatted(format, arguments);
}

void EventLogger::WriteToEtw(const Line& line) const {
  if (m_registration == 0) return;
  WithText([&](TextWriter& writer) { line.AppendTo(writer); },
           [&](const wchar_t* text) {
             EventWriteString(m_registration, static_cast<UCHAR>(line.level), line.keyword, text);
           });
}

void EventLogger::WriteToEventLog(const Line& line) const {
  if (m_registration == 0 || !m_eventSource) return;
  const auto write = [&](TextWriter& writer) {
    writer.Append(L'[');
    writer.Append(ComponentName(line.keyword));
    writer.Append(L"]: ");
    line.AppendTo(writer);
  };
  WithText(write, [&](const wchar_t* text) {
    ReportEventW(m_eventSource, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, &text, nullptr);
  });
}

}  // namespace qel
