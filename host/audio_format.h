// Audio formats, and which of them the component processes: interleaved 32-bit floats with 1, 2, 6
// or 8 channels at 32000, 44100, 48000, 96000 or 192000 Hz, the same rate in and out.
#pragma once

#include <cstdint>

#include "platform/apo/interfaces.h"

namespace qel {

class AudioFormat {
 public:
  struct Decision;

  AudioFormat() = default;
  explicit AudioFormat(const UNCOMPRESSEDAUDIOFORMAT& record) : m_record(record) {}

  const UNCOMPRESSEDAUDIOFORMAT& Record() const { return m_record; }

  // Reads the type and resolves it.
  HRESULT FromMediaType(IAudioMediaType* type);
  // Fills in an unset channel mask. E_INVALIDARG for no channels, or a mask of another count.
  HRESULT Resolve();

  // Judges this format as a request. With `opposite`, the rate must be that connection's.
  Decision CheckSupport(const AudioFormat* opposite) const;
  // The answer of a format negotiation, with a trace of the suggestion.
  HRESULT FinalizeFormat(const Decision& decision, IAudioMediaType* requested,
                         IAudioMediaType** supported) const;

  // 0 for a count without a usual layout.
  static uint32_t DefaultChannelMask(uint32_t channels);
  static uint32_t MaskChannelCount(uint32_t mask);
  static bool IsMaskValueUnset(uint32_t mask) { return static_cast<int32_t>(mask) < 1; }

  bool IsChannelMaskUnset() const { return IsMaskValueUnset(m_record.dwChannelMask); }
  uint32_t BytesPerFrame() const {
    return m_record.dwBytesPerSampleContainer * m_record.dwSamplesPerFrame;
  }
  // Whether the samples are IEEE floats.
  bool GUIDEquals() const;
  // An unset mask equals any other.
  bool FormatsEqual(const AudioFormat& other) const;
  bool HasFrontPair() const;
  bool IsStereoCompatible(const AudioFormat& other) const;
  // Makes the samples 32-bit floats. Returns whether that changed anything.
  bool ForceFloat();

 private:
  bool ResolveMask();

  UNCOMPRESSEDAUDIOFORMAT m_record{};
};

struct AudioFormat::Decision {
  enum class Outcome { kSupported, kSuggested, kRefused };

  // S_OK with `requested`, S_FALSE with a new type for the suggestion, or a failure with null.
  HRESULT Answer(IAudioMediaType* requested, IAudioMediaType** supported) const;

  Outcome outcome = Outcome::kRefused;
  AudioFormat suggestion{};
  bool stereoCompatible = false;  // The request with the opposite connection.
};

}  // namespace qel
