// Event tracing and the event log. Neither keeps anything: a line goes to the watcher, if any.
#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;

namespace {

struct Provider {
  GUID id;
  Counted<Resource::kTraceProvider> counted{};
};

struct EventSource {
  std::wstring name;
  Counted<Resource::kEventSource> counted{};
};

Watched<TraceLine> g_trace;
Watched<EventLogEntry> g_event_log;

}  // namespace

Watch qel::stand_in::watch_trace(std::function<void(const TraceLine&)> watcher) {
  g_trace.set(std::move(watcher));
  return Watch([] { g_trace.set(nullptr); });
}

Watch qel::stand_in::watch_event_log(std::function<void(const EventLogEntry&)> watcher) {
  g_event_log.set(std::move(watcher));
  return Watch([] { g_event_log.set(nullptr); });
}

ULONG EventRegister(const GUID* provider, void*, void*, REGHANDLE* registration) {
  *registration = 0;
  if (fails(Call::kEventRegister)) return ERROR_NOT_ENOUGH_MEMORY;
  *registration = reinterpret_cast<REGHANDLE>(new Provider{*provider});
  return ERROR_SUCCESS;
}

ULONG EventUnregister(REGHANDLE registration) {
  delete reinterpret_cast<Provider*>(registration);
  return ERROR_SUCCESS;
}

ULONG EventWriteString(REGHANDLE registration, UCHAR level, ULONGLONG keyword, LPCWSTR text) {
  if (registration == 0) return ERROR_INVALID_HANDLE;
  if (g_trace.active()) {
    g_trace.report({reinterpret_cast<Provider*>(registration)->id, level, keyword, text});
  }
  return ERROR_SUCCESS;
}

HANDLE RegisterEventSourceW(LPCWSTR, LPCWSTR name) {
  return fails(Call::kRegisterEventSource, ERROR_ACCESS_DENIED) ? nullptr : new EventSource{name};
}

BOOL DeregisterEventSource(HANDLE source) {
  delete static_cast<EventSource*>(source);
  return TRUE;
}

BOOL ReportEventW(HANDLE source, WORD type, WORD, DWORD, void*, WORD string_count, DWORD,
                  LPCWSTR* strings, void*) {
  if (!source) return FALSE;
  for (WORD i = 0; i < string_count; ++i) {
    g_event_log.report({static_cast<EventSource*>(source)->name, type, strings[i]});
  }
  return TRUE;
}
