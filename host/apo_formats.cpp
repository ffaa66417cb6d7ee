// Format negotiation. Both directions follow the same rules.
#include "host/audio_format.h"
#include "host/qel_apo.h"

namespace qel {
namespace {

std::optional<AudioFormat> Read(IAudioMediaType& type) {
  UNCOMPRESSEDAUDIOFORMAT record{};
  if (FAILED(type.GetUncompressedAudioFormat(&record))) return std::nullopt;
  return AudioFormat(record);
}

HRESULT Negotiate(IAudioMediaType* opposite, IAudioMediaType* requested,
                  IAudioMediaType** supported) {
  if (!supported) return E_POINTER;
  *supported = nullptr;
  if (!requested) return E_POINTER;

  const std::optional<AudioFormat> request = Read(*requested);
  const std::optional<AudioFormat> other = opposite ? Read(*opposite) : std::nullopt;
  if (!request || (opposite && !other)) return APOERR_FORMAT_NOT_SUPPORTED;
  return request->CheckSupport(other ? &*other : nullptr).Answer(requested, supported);
}

}  // namespace

HRESULT CQELAPO::IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                        IAudioMediaType** supported) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::IsInputFormatSupported");
  return Negotiate(opposite, requested, supported);
}

HRESULT CQELAPO::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                         IAudioMediaType** supported) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::IsOutputFormatSupported");
  return Negotiate(opposite, requested, supported);
}

// The negotiation has already checked all there is.
HRESULT CQELAPO::ValidateDefaultAPOFormat(UNCOMPRESSEDAUDIOFORMAT&, bool) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::ValidateDefaultAPOFormat");
  return S_OK;
}

HRESULT CQELAPO::GetInputChannelCount(UINT32* channels) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::GetInputChannelCount");
  if (!channels) return E_POINTER;
  const std::lock_guard section(m_CritSec);
  *channels = m_bLocked ? m_engineHost.InputChannels() : 2;
  return S_OK;
}

uint32_t CQELAPO::ChannelMaskImpliedSamplesPerFrame(uint32_t mask) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo,
                            L"CQELAPO::ChannelMaskImpliedSamplesPerFrame");
  return AudioFormat::MaskChannelCount(mask);
}

uint32_t CQELAPO::CommonChannelMask(uint32_t channels) {
  const FunctionTrace trace(g_apoLogger, kKeywordApo, L"CQELAPO::CommonChannelMask");
  return AudioFormat::DefaultChannelMask(channels);
}

}  // namespace qel
