// Reading the endpoint's stores, and the rule for whether processing is enabled.
#include "host/qel_apo.h"
#include "host/radar_keys.h"
#include "host/trace_table.h"
#include "platform/property_value.h"

namespace qel {

const EventLogger g_intakeLogger;

std::optional<int32_t> CQELAPO::GetEndpointPropertyInt(const PROPERTYKEY& key) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::GetEndpointPropertyInt");
  return PropertyValue(m_spAPOEndpointProperties, key).Integer();
}

std::optional<uint32_t> CQELAPO::GetEndpointProperty_VT_UI4(const PROPERTYKEY& key) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::GetEndpointProperty_VT_UI4");
  return PropertyValue(m_spAPOEndpointProperties, key).Unsigned();
}

// Any one of three keys can switch processing off; one that is absent has no say.
bool CQELAPO::IsQEL2Enabled() {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::IsQEL2Enabled");
  const PropertyValue disableSysFx(m_spAPOSystemEffectsProperties,
                                   PKEY_AudioEndpoint_Disable_SysFx);
  const PropertyValue enable(m_spAPOSystemEffectsProperties, PKEY_QEL2_Enable);
  const std::optional<uint32_t> disable = GetEndpointProperty_VT_UI4(APOCONTROL_Disable);
  return disableSysFx.Unsigned().value_or(0) == 0 && enable.Unsigned().value_or(1) != 0 &&
         disable.value_or(0) == 0;
}

void CQELAPO::ApplyEnabledState() {
  if (m_engineHost.IsEnabled()) {
    UpdatePropertyKeys_ReadAll();
  } else {
    m_engineHost.SetAllFeatures(false, m_currentEndpointFormFactor);
  }
}

// Without a stored virtualizer-enable no output mode is chosen, and the radar's keys are not read.
bool CQELAPO::UpdatePropertyKeys_ReadAll() {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::UpdatePropertyKeys_ReadAll");
  return UpdatePropertyKeys_ORUv251(nullptr) && UpdatePropertyKeys_SoundRadar(nullptr);
}

bool CQELAPO::UpdatePropertyKeys_SoundRadar(const PROPERTYKEY* key) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::UpdatePropertyKeys_SoundRadar");
  if (key && key->fmtid != kSoundRadarSet) return false;
  for (const auto& [setting, set] : kRadarKeys) {
    if (key && *key != setting.key) continue;
    if (const std::optional<int32_t> value = GetEndpointPropertyInt(setting.key)) {
      (m_soundRadar.*set)(*value);
      TraceTableRow(trace, setting.name, setting.range, *value);
    }
  }
  return true;
}

// The bypass and the instance limit take effect at the next lock, which reads them itself.
bool CQELAPO::UpdatePropertyKeys_APOCONTROL(const PROPERTYKEY& key) {
  const FunctionTrace trace(g_intakeLogger, kKeywordApo, L"CQELAPO::UpdatePropertyKeys_APOCONTROL");
  return key.fmtid == kApoControlSet;
}

}  // namespace qel
