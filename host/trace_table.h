// The table that the trace shows while settings are pushed.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/engine_host.h"
#include "host/keys.h"
#include "host/logging/event_logger.h"

namespace qel {

void TraceTableHead(const FunctionTrace& trace);
void TraceTableRule(const FunctionTrace& trace);
void TraceTableRow(const FunctionTrace& trace, std::wstring_view name, const Range& range,
                   int32_t value);
void TraceOutputModeRows(const FunctionTrace& trace, const OutputMode& chosen,
                         int32_t matrixChannels);

}  // namespace qel
