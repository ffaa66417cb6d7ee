#include <cstring>

#include "platform/apo/interfaces.h"
#include "platform/atl/object.h"

namespace {

WAVEFORMATEXTENSIBLE ToWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& format) {
  const float rate = format.fFramesPerSecond;
  WAVEFORMATEXTENSIBLE wave{};
  wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  wave.Format.nChannels = static_cast<WORD>(format.dwSamplesPerFrame);
  wave.Format.nSamplesPerSec = rate >= 0.0f && rate < 0x1p32f ? static_cast<DWORD>(rate) : 0;
  wave.Format.nBlockAlign =
      static_cast<WORD>(format.dwSamplesPerFrame * format.dwBytesPerSampleContainer);
  wave.Format.nAvgBytesPerSec = wave.Format.nSamplesPerSec * wave.Format.nBlockAlign;
  wave.Format.wBitsPerSample = static_cast<WORD>(8 * format.dwBytesPerSampleContainer);
  wave.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
  wave.Samples.wValidBitsPerSample = static_cast<WORD>(format.dwValidBitsPerSample);
  wave.dwChannelMask = format.dwChannelMask;
  wave.SubFormat = format.guidFormatType;
  return wave;
}

class MediaType : public ATL::Implements<IAudioMediaType> {
 public:
  explicit MediaType(const UNCOMPRESSEDAUDIOFORMAT& format)
      : m_format(format), m_wave(ToWaveFormat(format)) {}

  HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override {
    if (!compressed) return E_POINTER;
    *compressed = FALSE;
    return S_OK;
  }

  // S_OK if all is equal; otherwise S_FALSE, and the flags say what is.
  HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) override {
    if (!other || !flags) return E_POINTER;
    *flags = 0;
    UNCOMPRESSEDAUDIOFORMAT format;
    if (FAILED(other->GetUncompressedAudioFormat(&format))) return S_FALSE;
    *flags = AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;  // Neither has any.
    if (format.guidFormatType == m_format.guidFormatType)
      *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
    const WAVEFORMATEXTENSIBLE wave = ToWaveFormat(format);
    if (std::memcmp(&wave, &m_wave, sizeof wave) != 0) return S_FALSE;
    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA;
    return S_OK;
  }

  const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override { return &m_wave.Format; }

  HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override {
    if (!format) return E_POINTER;
    *format = m_format;
    return S_OK;
  }

 private:
  UNCOMPRESSEDAUDIOFORMAT m_format;
  WAVEFORMATEXTENSIBLE m_wave;
};

}  // namespace

HRESULT CreateAudioMediaTypeFromUncompressedAudioFormat(const UNCOMPRESSEDAUDIOFORMAT* format,
                                                        IAudioMediaType** type) {
  if (!format || !type) return E_POINTER;
  *type = ATL::CComObject<MediaType>::Create(*format).Detach();
  return *type ? S_OK : E_OUTOFMEMORY;
}
