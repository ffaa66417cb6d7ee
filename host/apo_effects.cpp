// The list of effects that Windows shows to applications, and the event that says it may have
// changed.
#include <algorithm>

#include "host/engine_keys.h"
#include "host/qel_apo.h"

namespace qel {
namespace {

struct Effect {
  PROPERTYKEY key;
  GUID type;
};

constexpr Effect kEffects[] = {
    {EngineKeyNamed(L"regulator-enable"), AUDIO_EFFECT_TYPE_SPEAKER_PROTECTION},
    {EngineKeyNamed(L"audio-optimizer-enable"), AUDIO_EFFECT_TYPE_SPEAKER_COMPENSATION},
    {EngineKeyNamed(L"volume-modeler-enable"), AUDIO_EFFECT_TYPE_DYNAMIC_RANGE_COMPRESSION},
    {EngineKeyNamed(L"volume-leveler-enable"), AUDIO_EFFECT_TYPE_LOUDNESS_EQUALIZER},
    {EngineKeyNamed(L"virtualizer-enable"), AUDIO_EFFECT_TYPE_VIRTUAL_SURROUND},
    {EngineKeyNamed(L"graphic-equalizer-enable"), AUDIO_EFFECT_TYPE_EQUALIZER},
};

void TraceEffect(const GUID& effect, const FunctionTrace& trace) {
  wchar_t* text = nullptr;
  if (SUCCEEDED(StringFromCLSID(effect, &text))) {
    trace.Info(L"Effect: %s", text);
    CoTaskMemFree(text);
  } else {
    trace.Log(TraceLevel::kWarning, L"Effect is null.");
  }
}

}  // namespace

HRESULT CQELAPO::GetEffectsList(GUID** ids, UINT* count, HANDLE event) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::GetEffectsList");
  if (!ids || !count) return E_POINTER;
  *ids = nullptr;
  *count = 0;

  const std::lock_guard lock(m_mutex);
  if (const HRESULT hr = KeepEffectsChangedEvent(event, trace); FAILED(hr)) return hr;

  // Without the regulator's key the endpoint has no tuning to report on.
  const bool itemised = GetEndpointPropertyInt(EngineKeyNamed(L"regulator-enable")) &&
                        m_processingMode == AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
  GUID types[std::size(kEffects)];
  size_t listed = 0;
  if (itemised) {
    listed = ListStoredEffects(types);
  } else if (IsQEL2Enabled()) {
    types[listed++] = AUDIO_EFFECT_TYPE_SPEAKER_PROTECTION;
  }
  const std::span effects(types, listed);

  if (!effects.empty()) {
    *ids = static_cast<GUID*>(CoTaskMemAlloc(effects.size_bytes()));
    if (!*ids) {
      trace.Log(TraceLevel::kFailure, L"Allocate memory failed.");
      return E_OUTOFMEMORY;
    }
    std::copy(effects.begin(), effects.end(), *ids);
    *count = static_cast<UINT>(effects.size());
  }
  if (itemised) trace.Info(L"Effect count = %d", *count);
  for (const GUID& effect : effects) TraceEffect(effect, trace);
  return S_OK;
}

// What the keys say, whether or not processing is enabled. Returns how many there are.
size_t CQELAPO::ListStoredEffects(std::span<GUID> effects) {
  // Not the test that picks the virtualizer, which has Headset in place of Handset.
  const bool atTheEar =
      m_currentEndpointFormFactor == Headphones || m_currentEndpointFormFactor == Handset;
  size_t listed = 0;
  for (const Effect& effect : kEffects) {
    if (GetEndpointPropertyInt(effect.key).value_or(0) == 0) continue;
    const bool headphones = atTheEar && effect.type == AUDIO_EFFECT_TYPE_VIRTUAL_SURROUND;
    effects[listed++] = headphones ? AUDIO_EFFECT_TYPE_VIRTUAL_HEADPHONES : effect.type;
  }
  return listed;
}

HRESULT CQELAPO::KeepEffectsChangedEvent(HANDLE event, const FunctionTrace& trace) {
  m_hEffectsChangedEvent.reset();
  if (!event) return S_OK;

  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &duplicate,
                       EVENT_MODIFY_STATE, FALSE, 0)) {
    const DWORD error = GetLastError();
    const HRESULT hr = HRESULT_FROM_WIN32(error);
    trace.Log(TraceLevel::kFailure, L"DuplicateHandle failed: %d", hr);
    return hr;
  }
  m_hEffectsChangedEvent.reset(duplicate);
  return S_OK;
}

void CQELAPO::SignalEffectsChanged() {
  if (m_hEffectsChangedEvent) SetEvent(m_hEffectsChangedEvent.get());
}

}  // namespace qel
