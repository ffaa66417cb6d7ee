/*
 * Drives an APO through its three interfaces: one to initialise it and agree on formats, one to
 * lock it, one to process. Locking creates the input and output buffers and tells the APO their
 * addresses. Each processing call then works in those same buffers, so a successful lock must come
 * before any sound. Longer material is cut into periods, and the outputs are strung together.
 */
#include "tools/audio_engine/stream.h"

#include <algorithm>
#include <stdexcept>

namespace qel::audio_engine {
namespace {

using ATL::CComPtr;

APO_CONNECTION_DESCRIPTOR describe(std::vector<float>& buffer, uint32_t frames,
                                   IAudioMediaType* type) {
  return {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, reinterpret_cast<UINT_PTR>(buffer.data()), frames,
          type, 0};
}

FormatRefusal refusal(bool of_input, const UNCOMPRESSEDAUDIOFORMAT& requested,
                      IAudioMediaType* suggestion) {
  FormatRefusal result{of_input, requested, std::nullopt};
  // The suggestion is filled in only if the APO offered one, so an empty optional means a plain
  // refusal.
  if (suggestion) suggestion->GetUncompressedAudioFormat(&result.suggested.emplace());
  return result;
}

}  // namespace

UNCOMPRESSEDAUDIOFORMAT float_format(uint32_t rate, uint32_t channels) {
  // Four bytes per sample with all 32 bits valid. The final 0 is the channel mask.
  return {KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, channels, sizeof(float), 32,
          static_cast<float>(rate),        0};
}

CComPtr<IAudioMediaType> media_type(const UNCOMPRESSEDAUDIOFORMAT& format) {
  CComPtr<IAudioMediaType> type;
  CreateAudioMediaTypeFromUncompressedAudioFormat(&format, type.Receive());
  return type;
}

Stream::Stream(const CComPtr<IUnknown>& object) {
  if (!object || FAILED(object.QueryInterface(apo_)) ||
      FAILED(object.QueryInterface(configuration_)) || FAILED(object.QueryInterface(real_time_))) {
    throw std::runtime_error("cannot create the audio processing object");
  }
}

HRESULT Stream::initialize(const EndpointStores& endpoint) {
  APOInitSystemEffects2 record = endpoint.init_record();
  return apo_->Initialize(sizeof record, reinterpret_cast<BYTE*>(&record));
}

std::optional<FormatRefusal> Stream::negotiate(const StreamFormat& format) {
  const UNCOMPRESSEDAUDIOFORMAT in = float_format(format.rate, format.input_channels);
  const UNCOMPRESSEDAUDIOFORMAT out = float_format(format.rate, format.output_channels);
  CComPtr<IAudioMediaType> answer;
  // S_FALSE, a success code, means that the APO suggests another format. Comparing with S_OK
  // counts that as a refusal too.
  if (apo_->IsInputFormatSupported(media_type(out), media_type(in), answer.Receive()) != S_OK) {
    return refusal(true, in, answer);
  }
  if (apo_->IsOutputFormatSupported(media_type(in), media_type(out), answer.Receive()) != S_OK) {
    return refusal(false, out, answer);
  }
  return std::nullopt;
}

HRESULT Stream::lock(const StreamFormat& format) {
  // New buffers are built aside and replace the old ones only after success. The cast makes the
  // product 64 bits wide in a 64-bit build.
  std::vector<float> input(size_t{format.period} * format.input_channels);
  std::vector<float> output(size_t{format.period} * format.output_channels);
  const auto input_type = media_type(float_format(format.rate, format.input_channels));
  const auto output_type = media_type(float_format(format.rate, format.output_channels));
  APO_CONNECTION_DESCRIPTOR from = describe(input, format.period, input_type);
  APO_CONNECTION_DESCRIPTOR to = describe(output, format.period, output_type);
  APO_CONNECTION_DESCRIPTOR* inputs[] = {&from};
  APO_CONNECTION_DESCRIPTOR* outputs[] = {&to};

  const HRESULT result = configuration_->LockForProcess(1, inputs, 1, outputs);
  if (SUCCEEDED(result)) {
    format_ = format;
    // Moving a vector keeps its memory, so the addresses given to the APO just now remain the
    // right ones.
    input_ = std::move(input);
    output_ = std::move(output);
    // Output is empty until the first period has run.
    output_frames_ = 0;
  }
  return result;
}

APO_BUFFER_FLAGS Stream::process(uint32_t frames, APO_BUFFER_FLAGS flags) {
  APO_CONNECTION_PROPERTY from{reinterpret_cast<UINT_PTR>(input_.data()), frames, flags, 0};
  // Starts as no frames and invalid, so an APO that reports nothing leaves an empty output.
  APO_CONNECTION_PROPERTY to{reinterpret_cast<UINT_PTR>(output_.data()), 0, BUFFER_INVALID, 0};
  APO_CONNECTION_PROPERTY* inputs[] = {&from};
  APO_CONNECTION_PROPERTY* outputs[] = {&to};
  real_time_->APOProcess(1, inputs, 1, outputs);
  output_frames_ = to.u32ValidFrameCount;
  return to.u32BufferFlags;
}

std::vector<float> Stream::play(std::span<const float> samples) {
  std::vector<float> played;
  while (!samples.empty()) {
    // The buffer holds one period, and the last piece may be shorter. With 480 stereo frames a
    // period, 2000 samples go as 960, 960 and 80, which is 480, 480 and 40 frames. Before a lock
    // the buffer is empty, the count would be 0 and the loop would never end.
    const size_t count = std::min(samples.size(), input_.size());
    std::copy_n(samples.begin(), count, input_.begin());
    samples = samples.subspan(count);
    process(static_cast<uint32_t>(count / format_.input_channels));
    const std::span<const float> period = output();
    // Copied out now, because the next call writes over the same buffer.
    played.insert(played.end(), period.begin(), period.end());
  }
  return played;
}

}  // namespace qel::audio_engine
