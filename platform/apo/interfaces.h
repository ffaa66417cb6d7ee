// What the Windows audio engine and an audio processing object (APO) say to each other. The
// layouts and the order of the methods are the binary interface.
#pragma once

#include "platform/win32.h"

inline constexpr auto APOERR_ALREADY_INITIALIZED = static_cast<HRESULT>(0x887D0001);
inline constexpr auto APOERR_NOT_INITIALIZED = static_cast<HRESULT>(0x887D0002);
inline constexpr auto APOERR_FORMAT_NOT_SUPPORTED = static_cast<HRESULT>(0x887D0003);
inline constexpr auto APOERR_INVALID_APO_CLSID = static_cast<HRESULT>(0x887D0004);
inline constexpr auto APOERR_BUFFERS_OVERLAP = static_cast<HRESULT>(0x887D0005);
inline constexpr auto APOERR_ALREADY_UNLOCKED = static_cast<HRESULT>(0x887D0006);
inline constexpr auto APOERR_NUM_CONNECTIONS_INVALID = static_cast<HRESULT>(0x887D0007);
inline constexpr auto APOERR_INVALID_OUTPUT_MAXFRAMECOUNT = static_cast<HRESULT>(0x887D0008);
inline constexpr auto APOERR_INVALID_CONNECTION_FORMAT = static_cast<HRESULT>(0x887D0009);
inline constexpr auto APOERR_APO_LOCKED = static_cast<HRESULT>(0x887D000A);

inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM =
    qel::make_guid("00000001-0000-0010-8000-00AA00389B71");
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT =
    qel::make_guid("00000003-0000-0010-8000-00AA00389B71");

inline constexpr GUID AUDIO_SIGNALPROCESSINGMODE_DEFAULT =
    qel::make_guid("C18E2F7E-933D-4965-B7D1-1EEF228D2AF3");

inline constexpr GUID AUDIO_EFFECT_TYPE_EQUALIZER =
    qel::make_guid("6F64ADC3-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_LOUDNESS_EQUALIZER =
    qel::make_guid("6F64ADC4-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_VIRTUAL_SURROUND =
    qel::make_guid("6F64ADC6-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_VIRTUAL_HEADPHONES =
    qel::make_guid("6F64ADC7-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_SPEAKER_PROTECTION =
    qel::make_guid("6F64ADCC-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_SPEAKER_COMPENSATION =
    qel::make_guid("6F64ADCD-8211-11E2-8C70-2C27D7F001FA");
inline constexpr GUID AUDIO_EFFECT_TYPE_DYNAMIC_RANGE_COMPRESSION =
    qel::make_guid("6F64ADCE-8211-11E2-8C70-2C27D7F001FA");

// ---- Formats -----------------------------------------------------------------------------------

struct UNCOMPRESSEDAUDIOFORMAT {
  GUID guidFormatType;
  DWORD dwSamplesPerFrame;  // Channels.
  DWORD dwBytesPerSampleContainer;
  DWORD dwValidBitsPerSample;
  float fFramesPerSecond;
  DWORD dwChannelMask;
};

inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES = 2;
inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_DATA = 4;
inline constexpr DWORD AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA = 8;

struct IAudioMediaType : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) = 0;
  virtual const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) = 0;
};

HRESULT CreateAudioMediaTypeFromUncompressedAudioFormat(const UNCOMPRESSEDAUDIOFORMAT* format,
                                                        IAudioMediaType** type);

// ---- Registration ------------------------------------------------------------------------------

enum APO_FLAG : int32_t {
  APO_FLAG_INPLACE = 1,
  APO_FLAG_SAMPLESPERFRAME_MUST_MATCH = 2,
  APO_FLAG_FRAMESPERSECOND_MUST_MATCH = 4,
  APO_FLAG_BITSPERSAMPLE_MUST_MATCH = 8,
};

// With one interface. (The record is open-ended, but no APO of ours lists more.)
struct APO_REG_PROPERTIES {
  CLSID clsid;
  APO_FLAG Flags;
  WCHAR szFriendlyName[256];
  WCHAR szCopyrightInfo[256];
  UINT32 u32MajorVersion;
  UINT32 u32MinorVersion;
  UINT32 u32MinInputConnections;
  UINT32 u32MaxInputConnections;
  UINT32 u32MinOutputConnections;
  UINT32 u32MaxOutputConnections;
  UINT32 u32MaxInstances;
  UINT32 u32NumAPOInterfaces;
  IID iidAPOInterfaceList[1];
};

// A failed registration leaves no key behind.
HRESULT RegisterAPO(const APO_REG_PROPERTIES* properties);
HRESULT UnregisterAPO(REFCLSID clsid);

// ---- Initialisation and connections ------------------------------------------------------------

struct APOInitBaseStruct {
  UINT32 cbSize;
  CLSID clsid;
};

struct APOInitSystemEffects {
  APOInitBaseStruct APOInit;
  IPropertyStore* pAPOEndpointProperties;
  IPropertyStore* pAPOSystemEffectsProperties;
  void* pReserved;
  IMMDeviceCollection* pDeviceCollection;
};

struct APOInitSystemEffects2 {
  APOInitBaseStruct APOInit;
  IPropertyStore* pAPOEndpointProperties;
  IPropertyStore* pAPOSystemEffectsProperties;
  void* pReserved;
  IMMDeviceCollection* pDeviceCollection;
  UINT nSoftwareIoDeviceInCollection;
  UINT nSoftwareIoConnectorIndex;
  GUID AudioProcessingMode;
  BOOL InitializeForDiscoveryOnly;
};

enum APO_CONNECTION_BUFFER_TYPE : int32_t {
  APO_CONNECTION_BUFFER_TYPE_ALLOCATED,
  APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
  APO_CONNECTION_BUFFER_TYPE_DEPENDANT,
};

struct APO_CONNECTION_DESCRIPTOR {
  APO_CONNECTION_BUFFER_TYPE Type;
  UINT_PTR pBuffer;
  UINT32 u32MaxFrameCount;
  IAudioMediaType* pFormat;
  UINT32 u32Signature;
};

static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36);
static_assert(sizeof(APO_REG_PROPERTIES) == 68 + 512 * sizeof(WCHAR));
static_assert(sizeof(APOInitSystemEffects) == 56);
static_assert(sizeof(APOInitSystemEffects2) == 88);
static_assert(sizeof(APO_CONNECTION_DESCRIPTOR) == 40);
static_assert(sizeof(APO_CONNECTION_PROPERTY) == 24);

// ---- The object --------------------------------------------------------------------------------

struct IAudioProcessingObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* latency) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** properties) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite,
                                                           IAudioMediaType* requested,
                                                           IAudioMediaType** supported) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite,
                                                            IAudioMediaType* requested,
                                                            IAudioMediaType** supported) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* channels) = 0;
};

struct IAudioProcessingObjectRT : IUnknown {
  virtual void STDMETHODCALLTYPE APOProcess(UINT32 inputCount, APO_CONNECTION_PROPERTY** inputs,
                                            UINT32 outputCount,
                                            APO_CONNECTION_PROPERTY** outputs) = 0;
  virtual UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 outputFrames) = 0;
  virtual UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 inputFrames) = 0;
};

struct IAudioProcessingObjectConfiguration : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 inputCount,
                                                   APO_CONNECTION_DESCRIPTOR** inputs,
                                                   UINT32 outputCount,
                                                   APO_CONNECTION_DESCRIPTOR** outputs) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockForProcess() = 0;
};

struct IAudioSystemEffects : IUnknown {};

struct IAudioSystemEffects2 : IAudioSystemEffects {
  virtual HRESULT STDMETHODCALLTYPE GetEffectsList(GUID** ids, UINT* count, HANDLE event) = 0;
};

namespace qel {

template <>
inline constexpr IID kIid<IAudioMediaType> = make_guid("4E997F73-B71F-4798-873B-ED7DFCF15B4D");
template <>
inline constexpr IID kIid<IAudioProcessingObject> =
    make_guid("FD7F2B29-24D0-4B5C-B177-592C39F9CA10");
template <>
inline constexpr IID kIid<IAudioProcessingObjectRT> =
    make_guid("9E1D6A6D-DDBC-4E95-A4C7-AD64BA37846C");
template <>
inline constexpr IID kIid<IAudioProcessingObjectConfiguration> =
    make_guid("0E5ED805-ABA6-49C3-8F9A-2B8C889C4FA8");
template <>
inline constexpr IID kIid<IAudioSystemEffects> = make_guid("5FA00F27-ADD6-499A-8A9D-6B98521FA75B");
template <>
inline constexpr IID kIid<IAudioSystemEffects2> = make_guid("BAFE99D2-7436-44CE-9E0E-4D89AFBFFF56");

}  // namespace qel
