// Pushes the endpoint's engine keys into the engine. A key that is absent, of the wrong type or
// malformed is skipped; without an engine, keys are still read and traced.
#include "host/engine_keys.h"
#include "host/qel_apo.h"
#include "host/trace_table.h"
#include "platform/property_value.h"

namespace qel {

bool CQELAPO::UpdatePropertyKeys_ORUv251(const PROPERTYKEY* key) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::UpdatePropertyKeys_ORUv251");
  bool outputModeChosen = false;
  if (!key) TraceTableHead(trace);
  for (const auto& [setting, setter] : kEngineKeys) {
    if (key && *key != setting.key) continue;
    if (const auto* integer = std::get_if<IntegerSetter>(&setter)) {
      Push(setting, *integer, trace);
    } else if (const auto* pair = std::get_if<PairSetter>(&setter)) {
      Push(setting, *pair, trace);
    } else if (const auto* list = std::get_if<ListSetter>(&setter)) {
      Push(setting, *list);
    } else if (key || std::get<OutputModeGroup>(setter).leads) {
      outputModeChosen = PushOutputMode(trace);
    }
  }
  if (!key) TraceTableRule(trace);
  return outputModeChosen;
}

void CQELAPO::Push(const Setting& setting, const IntegerSetter& setter,
                   const FunctionTrace& trace) {
  const std::optional<int32_t> value = GetEndpointPropertyInt(setting.key);
  if (!value) return;
  if (OruInstance* engine = m_engineHost.Engine()) setter.set(engine, *value);
  TraceTableRow(trace, setting.name, setting.range, *value);
}

void CQELAPO::Push(const Setting& setting, const PairSetter& setter, const FunctionTrace& trace) {
  const PropertyValue value(m_spAPOEndpointProperties, setting.key);
  if (!value.Blob()) return;
  size_t offset = 0;
  const std::optional<int32_t> low = ParseBlobInt(*value.Blob(), offset);
  const std::optional<int32_t> high = ParseBlobInt(*value.Blob(), offset);
  if (!low || !high) return;
  if (OruInstance* engine = m_engineHost.Engine()) setter.set(engine, *low, *high);
  TraceTableRow(trace, FormatString(L"%s:low_freq", setting.name), setter.low, *low);
  TraceTableRow(trace, FormatString(L"%s:high_freq", setting.name), setter.high, *high);
}

void CQELAPO::Push(const Setting& setting, const ListSetter& setter) {
  const PropertyValue value(m_spAPOEndpointProperties, setting.key);
  if (!value.Blob()) return;
  const std::optional<ListValue> list = ParseList(*value.Blob(), setter);
  if (list && m_engineHost.Engine()) setter.set(m_engineHost.Engine(), *list);
}

// A stored matrix replaces the built-in one if it leads from the mode's channels to the output's.
bool CQELAPO::PushOutputMode(const FunctionTrace& trace) {
  const int32_t formFactor = GetEndpointPropertyInt(PKEY_QEL2_FormFactorOverride).value_or(0);
  if (kFormFactorOverrideRange.Contains(formFactor)) m_currentEndpointFormFactor = formFactor;

  const uint32_t channels = m_engineHost.OutputChannels();
  const PropertyValue stored(m_spAPOEndpointProperties, EngineKeyNamed(L"output-mode"));
  const auto matrix =
      stored.Blob() ? ParseMatrix(*stored.Blob(), channels) : std::span<const int32_t>();
  const auto heights = GetEndpointPropertyInt(EngineKeyNamed(L"virtualizer-height-enable"));
  const auto virtualizer = GetEndpointPropertyInt(EngineKeyNamed(L"virtualizer-enable"));
  if (!virtualizer) return false;

  OutputMode chosen = SelectProcessingMode(*virtualizer != 0, channels, m_currentEndpointFormFactor,
                                           heights.value_or(0) != 0);
  if (matrix.size() >= oru_get_output_channels(chosen.mode) * channels) chosen.matrix = matrix;
  const auto matrixChannels = static_cast<int32_t>(chosen.matrix.empty() ? 0 : channels);
  if (OruInstance* engine = m_engineHost.Engine()) {
    oru_set_output_mode(engine, chosen.mode, matrixChannels, chosen.matrix.data());
  }
  TraceOutputModeRows(trace, chosen, matrixChannels);
  return true;
}

}  // namespace qel
