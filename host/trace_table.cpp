/*
 * Writes a table to the trace, line by line, through FunctionTrace::Info. The functions keep no
 * state between calls, so the caller must put head, rows and rules in order.
 */
#include "host/trace_table.h"

namespace qel {

void TraceTableHead(const FunctionTrace& trace) {
  TraceTableRule(trace);
  trace.Info(L"| NAME                                   |   MIN |   MAX | IS DEFAULT | VALUE ");
  TraceTableRule(trace);
  trace.Info(L"| Bundle Version                         |     x |     x |          x | %s",
             NarrowToWide(oru_get_version()));
}

void TraceTableRule(const FunctionTrace& trace) {
  trace.Info(L"+----------------------------------------+-------+-------+------------+-------");
}

void TraceTableRow(const FunctionTrace& trace, std::wstring_view name, const Range& range,
                   int32_t value) {
  // One row has other columns, and what reads the trace may count on that.
  const bool shifted = name == L"bass-extraction-cutoff-frequency";
  // The shifted row is one character narrower in all: its limits take 3 and 6 places instead of 5
  // and 5.
  trace.Info(shifted ? L"| %-38s | %3d | %6d | %s%d" : L"| %-38s | %5d | %5d | %s%d", name,
             range.min, range.max,
             value == range.tracedAsDefault ? L"   DEFAULT | " : L"       SET | ", value);
}

void TraceOutputModeRows(const FunctionTrace& trace, const OutputMode& chosen,
                         int32_t matrixChannels) {
  // The ranges given here only serve the table's columns; nothing checks the values against them.
  TraceTableRow(trace, L"output-mode:processing_mode", {0, 11, 1},
                static_cast<int32_t>(chosen.mode));
  TraceTableRow(trace, L"output-mode:num_output_channels", {0, 10, 0}, matrixChannels);

  // The matrix becomes a single field: entries 16384 and 0 give "16384; 0", and an empty matrix
  // gives NULL.
  std::wstring entries;
  for (const int32_t entry : chosen.matrix)
    entries += FormatString(entries.empty() ? L"%d" : L"; %d", entry);
  trace.Info(L"| output-mode:mix_matrix                 |     0 | 16384 | %s",
             entries.empty() ? L"NULL" : entries.c_str());
}

}  // namespace qel
