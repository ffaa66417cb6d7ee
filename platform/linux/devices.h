// Stand-ins for Windows' audio devices, their notifications and their formats. An interface
// declares only the methods that the project uses.
#pragma once

#include "platform/linux/com.h"

#pragma GCC visibility push(default)

// ---- Formats and buffers -----------------------------------------------------------------------

inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
// Packing makes this 18 bytes; natural alignment would pad it to 20 and shift all that follows it
// in WAVEFORMATEXTENSIBLE.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  // For PCM this is nSamplesPerSec times nBlockAlign. Stereo at 32 bits has blocks of 2 * 4 = 8
  // bytes, so 48000 Hz gives 384000.
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  // The bytes that follow this struct. A WAVEFORMATEXTENSIBLE has 2 + 4 + 16 = 22 of them, 40
  // bytes in total.
  WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;
  union {
    // At most Format.wBitsPerSample, which is the size of the container: 24 valid bits may lie in
    // 32.
    WORD wValidBitsPerSample;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)

using HNSTIME = int64_t;  // In 100 ns.

// BUFFER_INVALID is 0, so a zeroed APO_CONNECTION_PROPERTY does not pass for one with valid data.
enum APO_BUFFER_FLAGS : int32_t { BUFFER_INVALID, BUFFER_VALID, BUFFER_SILENT };

struct APO_CONNECTION_PROPERTY {
  // An address kept as an integer, to be cast to the sample type before use.
  UINT_PTR pBuffer;
  // In frames, not samples or bytes: 480 frames of stereo 32-bit sound are 480 * 8 = 3840 bytes.
  UINT32 u32ValidFrameCount;
  APO_BUFFER_FLAGS u32BufferFlags;
  UINT32 u32Signature;
};

// ---- Endpoints ---------------------------------------------------------------------------------

enum EDataFlow { eRender, eCapture, eAll };
enum ERole { eConsole, eMultimedia, eCommunications };

// The order fixes the numbers, which count up from 0: Headphones is 3 and UnknownFormFactor is 10.
// PKEY_AudioEndpoint_FormFactor stores such a number, so a new entry in between would change what
// the later ones mean.
enum EndpointFormFactor {
  RemoteNetworkDevice,
  Speakers,
  LineLevel,
  Headphones,
  Microphone,
  Headset,
  Handset,
  UnknownDigitalPassthrough,
  SPDIF,
  DigitalAudioDisplayDevice,
  UnknownFormFactor,
};

inline constexpr DWORD STGM_READ = 0;

struct IMMDevice : IUnknown {
  virtual HRESULT Activate(REFIID iid, DWORD context, PROPVARIANT* parameters, void** object) = 0;
  virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
};

struct IMMDeviceCollection : IUnknown {
  virtual HRESULT GetCount(UINT* count) = 0;
  virtual HRESULT Item(UINT index, IMMDevice** device) = 0;
};

// Calls arrive on the notifier's thread, not on the one that registered, so state shared with
// other threads needs its own protection.
struct IMMNotificationClient : IUnknown {
  virtual HRESULT OnDeviceStateChanged(LPCWSTR device_id, DWORD state) = 0;
  virtual HRESULT OnDeviceAdded(LPCWSTR device_id) = 0;
  virtual HRESULT OnDeviceRemoved(LPCWSTR device_id) = 0;
  virtual HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR device_id) = 0;
  virtual HRESULT OnPropertyValueChanged(LPCWSTR device_id, PROPERTYKEY key) = 0;
};

struct IMMDeviceEnumerator : IUnknown {
  virtual HRESULT GetDevice(LPCWSTR device_id, IMMDevice** device) = 0;
  // Takes no reference on the client.
  virtual HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
  // Waits for a notification that is being delivered.
  virtual HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) = 0;
};

// ---- The way from an endpoint to its driver ----------------------------------------------------

struct IConnector : IUnknown {
  virtual HRESULT GetConnectedTo(IConnector** peer) = 0;
};

// An endpoint's topology gives its connector, and GetConnectedTo the peer on the adapter's side.
// That peer, asked for IPart, leads to the adapter's topology, whose GetDeviceId names the device
// to open for IKsControl.
struct IDeviceTopology : IUnknown {
  virtual HRESULT GetConnector(UINT index, IConnector** connector) = 0;
  // The text is in task memory and the caller's to free with CoTaskMemFree.
  virtual HRESULT GetDeviceId(LPWSTR* device_id) = 0;
};

struct IPart : IUnknown {
  virtual HRESULT GetTopologyObject(IDeviceTopology** topology) = 0;
};

inline constexpr ULONG KSPROPERTY_TYPE_GET = 1;

struct KSPROPERTY {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};

struct IKsControl : IUnknown {
  // Both sizes are in bytes; `property_size` covers the whole request, which may carry more than a
  // bare KSPROPERTY.
  virtual HRESULT KsProperty(KSPROPERTY* property, ULONG property_size, void* data, ULONG data_size,
                             ULONG* returned_size) = 0;
};

#pragma GCC visibility pop

inline constexpr CLSID CLSID_MMDeviceEnumerator =
    qel::make_guid("BCDE0395-E52F-467C-8E3D-C4579291692E");

// This key and the next two share one fmtid and differ only in pid (0, 4 and 5), so a lookup has
// to compare both members.
inline constexpr PROPERTYKEY PKEY_AudioEndpoint_FormFactor{
    qel::make_guid("1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E"), 0};
inline constexpr PROPERTYKEY PKEY_AudioEndpoint_GUID{PKEY_AudioEndpoint_FormFactor.fmtid, 4};
inline constexpr PROPERTYKEY PKEY_AudioEndpoint_Disable_SysFx{PKEY_AudioEndpoint_FormFactor.fmtid,
                                                              5};
inline constexpr PROPERTYKEY PKEY_Device_FriendlyName{
    qel::make_guid("A45C254E-DF1C-4EFD-8020-67D146A850E0"), 14};

namespace qel {

// Each specialisation must be declared before kIid is first used with its interface. The general
// template would look for a member kUndeclaredIdentifier, which these interfaces lack, and fail to
// compile.
template <>
inline constexpr IID kIid<IMMDevice> = make_guid("D666063F-1587-4E43-81F1-B948E807363F");
template <>
inline constexpr IID kIid<IMMDeviceCollection> = make_guid("0BD7A1BE-7A1A-44DB-8397-CC5392387B5E");
template <>
inline constexpr IID kIid<IMMNotificationClient> =
    make_guid("7991EEC9-7E89-4D85-8390-6C703CEC60C0");
template <>
inline constexpr IID kIid<IMMDeviceEnumerator> = make_guid("A95664D2-9614-4F35-A746-DE8DB63617E6");
template <>
inline constexpr IID kIid<IConnector> = make_guid("9C2C4058-23F5-41DE-877A-DF3AF236A09E");
template <>
inline constexpr IID kIid<IDeviceTopology> = make_guid("2A07407E-6497-4A18-9787-32F79BD0D98F");
template <>
inline constexpr IID kIid<IPart> = make_guid("AE2DE0E4-5BCA-4F2D-AA46-5D13F8FDB3A9");
template <>
inline constexpr IID kIid<IKsControl> = make_guid("28F54685-06FD-11D2-B27A-00A0C9223196");

}  // namespace qel
