// One stream through an APO, driven as the Windows audio engine drives it:
//
//   Stream stream(component.create());
//   stream.initialize(endpoint);
//   stream.lock({.rate = 48000, .input_channels = 2, .output_channels = 2, .period = 480});
//   ... fill stream.input(), stream.process(frames), read stream.output() ...
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/apo/interfaces.h"
#include "platform/atl/com_ptr.h"
#include "tools/audio_engine/property_store.h"

namespace qel::audio_engine {

struct StreamFormat {
  uint32_t rate = 48000;
  uint32_t input_channels = 2;
  uint32_t output_channels = 2;
  uint32_t period = 480;  // The most frames of a call.
};

// 32-bit floats, with the channel mask left to the APO.
UNCOMPRESSEDAUDIOFORMAT float_format(uint32_t rate, uint32_t channels);
ATL::CComPtr<IAudioMediaType> media_type(const UNCOMPRESSEDAUDIOFORMAT& format);

struct FormatRefusal {
  bool of_input;
  UNCOMPRESSEDAUDIOFORMAT requested;
  std::optional<UNCOMPRESSEDAUDIOFORMAT> suggested;
};

class Stream {
 public:
  // Throws std::runtime_error if the object is not an APO.
  explicit Stream(const ATL::CComPtr<IUnknown>& object);

  HRESULT initialize(const EndpointStores& endpoint);
  // Nothing if the APO takes both formats as they are.
  std::optional<FormatRefusal> negotiate(const StreamFormat& format);
  // A lock that fails leaves the buffers as they are.
  HRESULT lock(const StreamFormat& format);
  HRESULT unlock() { return configuration_->UnlockForProcess(); }

  // Interleaved, with room for one period.
  std::span<float> input() { return input_; }
  // What the last period gave.
  std::span<const float> output() const {
    return std::span(output_).first(size_t{output_frames_} * format_.output_channels);
  }
  // Runs one period and returns the output's flags. Does not allocate.
  APO_BUFFER_FLAGS process(uint32_t frames, APO_BUFFER_FLAGS flags = BUFFER_VALID);
  // Runs interleaved frames period by period, and returns as many.
  std::vector<float> play(std::span<const float> samples);

  const StreamFormat& format() const { return format_; }
  IAudioProcessingObject* operator->() const { return apo_; }

  template <class Interface>
  ATL::CComPtr<Interface> as() const {
    ATL::CComPtr<Interface> found;
    apo_.QueryInterface(found);
    return found;
  }

 private:
  ATL::CComPtr<IAudioProcessingObject> apo_;
  ATL::CComPtr<IAudioProcessingObjectConfiguration> configuration_;
  ATL::CComPtr<IAudioProcessingObjectRT> real_time_;
  StreamFormat format_;
  std::vector<float> input_;
  std::vector<float> output_;
  uint32_t output_frames_ = 0;
};

}  // namespace qel::audio_engine
