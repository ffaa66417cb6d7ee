// The audio processing object. The Windows audio engine creates one for each stream of an endpoint:
//
//   Initialize -> format negotiation -> { LockForProcess, APOProcess..., UnlockForProcess }...
//
// The first lock fixes the sample rate and places the engine; both stay until the last release.
//
// APOProcess runs on the real-time thread and takes no lock of this object. Notifications arrive on
// a thread of the system's, everything else on COM threads. The base class's m_CritSec is taken
// before m_mutex, never after.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "host/engine_host.h"
#include "host/engine_key.h"
#include "host/identity.h"
#include "host/logging/event_logger.h"
#include "host/running_calls.h"
#include "platform/apo/base_apo.h"
#include "platform/atl/object.h"
#include "platform/unique_handle.h"
#include "radar/sound_radar.h"

namespace qel {

extern const EventLogger g_apoLogger;     // The object's life and its real-time path.
extern const EventLogger g_intakeLogger;  // Settings and notifications.

class CQELAPO : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                public ATL::CComCoClass<CQELAPO, &CLSID_QELAPO>,
                public CBaseAudioProcessingObject,
                public IMMNotificationClient,
                public IAudioSystemEffects2,
                public IQELAPO {
 public:
  // ---- Registration: dll_module.cpp ----
  static APO_REG_PROPERTIES s_RegistrationProperties;
  static HRESULT UpdateRegistry(bool doRegister);

  // ---- Life cycle: apo_life_cycle.cpp ----
  CQELAPO();
  ~CQELAPO() override;
  IUnknown* FindInterface(REFIID iid);
  void FinalRelease();
  HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override;

  // ---- Locking: apo_lock.cpp ----
  HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                           UINT32 outputCount,
                                           APO_CONNECTION_DESCRIPTOR** outputs) override;
  HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

  // ---- Formats: apo_formats.cpp ----
  HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite,
                                                   IAudioMediaType* requested,
                                                   IAudioMediaType** supported) override;
  HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite,
                                                    IAudioMediaType* requested,
                                                    IAudioMediaType** supported) override;
  HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* channels) override;
  static uint32_t ChannelMaskImpliedSamplesPerFrame(uint32_t mask);
  static uint32_t CommonChannelMask(uint32_t channels);

  // ---- The real-time path: apo_real_time.cpp ----
  void STDMETHODCALLTYPE APOProcess(UINT32 inputCount, APO_CONNECTION_PROPERTY** inputs,
                                    UINT32 outputCount, APO_CONNECTION_PROPERTY** outputs) override;
  HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* latency) override;

  // ---- The effects list: apo_effects.cpp ----
  HRESULT STDMETHODCALLTYPE GetEffectsList(GUID** ids, UINT* count, HANDLE event) override;

  // ---- Notifications: apo_notifications.cpp ----
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD state) override;
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                   LPCWSTR deviceId) override;
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId, PROPERTYKEY key) override;

  // ---- Diagnostics: apo_device.cpp ----
  HRESULT QEL_PrintDeviceName_with_DeviceID(LPCWSTR deviceId);
  // Reads a property of the vendor's set from the driver behind an endpoint.
  HRESULT ProprietaryCommunicationWithDriver(LPCWSTR deviceId, ULONG propertyId,
                                             std::vector<BYTE>& value);

 private:
  // Holds a block of any accepted format: at most 1024 frames of 8 channels.
  using Staging = std::array<float, 10240>;

  // apo_life_cycle.cpp
  HRESULT AdoptEndpoint(const APOInitSystemEffects2& record, bool extended,
                        const FunctionTrace& trace);

  // apo_lock.cpp
  HRESULT ValidateAndCacheConnectionInfo(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                         UINT32 outputCount,
                                         APO_CONNECTION_DESCRIPTOR** outputs) override;
  void SetUpProcessing(float framesPerSecond);
  void ChooseOutputModeAgain();
  void UpdatePropertyKeys_LockForProcess();
  void UpdatePropertyKeys_MaxInstance();
  void GiveBackInstancePlace();

  // apo_formats.cpp
  HRESULT ValidateDefaultAPOFormat(UNCOMPRESSEDAUDIOFORMAT& format, bool isInput) override;

  // apo_real_time.cpp
  void ProcessPeriod(const APO_CONNECTION_PROPERTY& input, APO_CONNECTION_PROPERTY& output);
  HRESULT QEL_oru_processLoop(float* out, const float* in, uint32_t frames);

  // apo_effects.cpp; under m_mutex.
  HRESULT KeepEffectsChangedEvent(HANDLE event, const FunctionTrace& trace);
  void SignalEffectsChanged();
  size_t ListStoredEffects(std::span<GUID> effects);

  // apo_device.cpp; never under m_mutex, which a notification may be waiting for.
  HRESULT QEL_Device_Initialize();
  HRESULT QEL_Device_UnInitialize();
  HRESULT GetEnumerator(ATL::CComPtr<IMMDeviceEnumerator>& enumerator, const FunctionTrace& trace);
  HRESULT GetDevice(LPCWSTR deviceId, ATL::CComPtr<IMMDevice>& device, const FunctionTrace& trace);
  HRESULT OpenDeviceStore(LPCWSTR deviceId, ATL::CComPtr<IPropertyStore>& store,
                          const FunctionTrace& trace);
  HRESULT ReadFormFactor(const FunctionTrace& trace);
  HRESULT GetEndpointGuid(LPCWSTR deviceId, ATL::CComBSTR& guid);

  // apo_notifications.cpp; under m_mutex.
  void OnEnableKeyChanged();
  void OnOtherKeyChanged(const PROPERTYKEY& key);

  // apo_settings.cpp; under m_mutex. A null key stands for all keys.
  std::optional<int32_t> GetEndpointPropertyInt(const PROPERTYKEY& key);
  std::optional<uint32_t> GetEndpointProperty_VT_UI4(const PROPERTYKEY& key);
  bool IsQEL2Enabled();
  void ApplyEnabledState();
  bool UpdatePropertyKeys_ReadAll();
  bool UpdatePropertyKeys_SoundRadar(const PROPERTYKEY* key);
  bool UpdatePropertyKeys_APOCONTROL(const PROPERTYKEY& key);

  // apo_engine_keys.cpp; under m_mutex.
  // Returns whether an output mode was chosen.
  bool UpdatePropertyKeys_ORUv251(const PROPERTYKEY* key);
  void Push(const Setting& setting, const IntegerSetter& setter, const FunctionTrace& trace);
  void Push(const Setting& setting, const PairSetter& setter, const FunctionTrace& trace);
  void Push(const Setting& setting, const ListSetter& setter);
  bool PushOutputMode(const FunctionTrace& trace);

  // apo_blobs.cpp. Each gives nothing for what does not lie wholly within the blob.
  static std::optional<int32_t> ParseBlobInt(const BLOB& blob, size_t& offset);
  static std::optional<std::span<const int32_t>> ParseBlobArray(const BLOB& blob, size_t& offset);
  static std::optional<ListValue> ParseList(const BLOB& blob, const ListSetter& setter);
  static std::span<const int32_t> ParseMatrix(const BLOB& blob, uint32_t channels);

  ATL::CComPtr<IPropertyStore> m_spAPOSystemEffectsProperties;
  ATL::CComPtr<IPropertyStore> m_spAPOEndpointProperties;
  ATL::CComPtr<IMMDeviceEnumerator> m_spEnumerator;
  bool m_bEngineCreated = false;  // The first lock has run, with or without memory for the engine.
  OruEngineHost m_engineHost;
  SoundRadar m_soundRadar;
  uint32_t m_currentEndpointFormFactor = Speakers;
  ATL::CComBSTR m_endpointId;  // In upper case.
  GUID m_processingMode = AUDIO_SIGNALPROCESSINGMODE_DEFAULT;
  UniqueHandle m_hEffectsChangedEvent;
  std::mutex m_mutex;  // Guards the members above from all threads but the real-time one.

  // Under m_CritSec.
  bool m_bLocked = false;  // The object holds a place under the instance limit.
  bool m_bNotificationsRegistered = false;

  RunningCalls m_runningNotifications;

  // The real-time thread's.
  uint32_t m_silentFrameCount = 0;
  uint32_t m_stagingFill = 0;  // In frames, for both buffers.
  Staging m_inputStaging{};
  Staging m_outputStaging{};
};

}  // namespace qel
