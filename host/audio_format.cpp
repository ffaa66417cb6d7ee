#include "host/audio_format.h"

#include <algorithm>
#include <array>
#include <bit>

#include "host/logging/event_logger.h"

namespace qel {
namespace {

const EventLogger g_logger;

constexpr uint32_t kSpeakerBits = 0x3FFFF;
constexpr uint32_t kFrontPair = 0x3;
// By channel count.
constexpr std::array<uint32_t, 9> kDefaultMasks = {0,    0x4,  0x3,   0x7,  0x33,
                                                   0x37, 0x3F, 0x637, 0x63F};

constexpr std::array<uint32_t, 4> kChannelCounts = {1, 2, 6, 8};
constexpr std::array<float, 5> kRates = {32000, 44100, 48000, 96000, 192000};
constexpr float kSuggestedRate = 48000;

template <class List>
bool Contains(const List& list, typename List::value_type value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <class... Arguments>
void Info(std::wstring_view function, std::wstring_view format, const Arguments&... arguments) {
  g_logger.Log(TraceLevel::kInformation, kKeywordApi, function, format, arguments...);
}

}  // namespace

HRESULT AudioFormat::FromMediaType(IAudioMediaType* type) {
  if (!type) return E_POINTER;
  m_record = {};
  const HRESULT hr = type->GetUncompressedAudioFormat(&m_record);
  return FAILED(hr) ? hr : Resolve();
}

HRESULT AudioFormat::Resolve() {
  const FunctionTrace trace(g_logger, kKeywordApi, L"AudioFormat::Resolve");
  return ResolveMask() ? S_OK : E_INVALIDARG;
}

bool AudioFormat::ResolveMask() {
  const uint32_t channels = m_record.dwSamplesPerFrame;
  if (channels == 0) return false;
  if (!IsChannelMaskUnset()) return MaskChannelCount(m_record.dwChannelMask) == channels;
  m_record.dwChannelMask = DefaultChannelMask(channels);
  return true;
}

AudioFormat::Decision AudioFormat::CheckSupport(const AudioFormat* opposite) const {
  AudioFormat suggestion = *this;
  if (!suggestion.ResolveMask()) return {};

  UNCOMPRESSEDAUDIOFORMAT& record = suggestion.m_record;
  bool changed = suggestion.ForceFloat();
  if (opposite && opposite->m_record.fFramesPerSecond != record.fFramesPerSecond) {
    record.fFramesPerSecond = opposite->m_record.fFramesPerSecond;
    changed = true;
  }
  if (!Contains(kRates, record.fFramesPerSecond)) {
    record.fFramesPerSecond = kSuggestedRate;
    changed = true;
  }
  if (!Contains(kChannelCounts, record.dwSamplesPerFrame)) {
    record.dwSamplesPerFrame = 2;
    record.dwChannelMask = kFrontPair;
    changed = true;
  }
  return {changed ? Decision::Outcome::kSuggested : Decision::Outcome::kSupported, suggestion,
          opposite && IsStereoCompatible(*opposite)};
}

HRESULT AudioFormat::Decision::Answer(IAudioMediaType* requested,
                                      IAudioMediaType** supported) const {
  *supported = nullptr;
  if (outcome == Outcome::kRefused) return APOERR_FORMAT_NOT_SUPPORTED;
  if (outcome == Outcome::kSupported) {
    requested->AddRef();
    *supported = requested;
    return S_OK;
  }
  const HRESULT hr =
      CreateAudioMediaTypeFromUncompressedAudioFormat(&suggestion.m_record, supported);
  return FAILED(hr) ? hr : S_FALSE;
}

HRESULT AudioFormat::FinalizeFormat(const Decision& decision, IAudioMediaType* requested,
                                    IAudioMediaType** supported) const {
  constexpr std::wstring_view kName = L"AudioFormat::FinalizeFormat";
  if (decision.outcome != Decision::Outcome::kSuggested)
    return decision.Answer(requested, supported);
  if (FormatsEqual(decision.suggestion)) {
    g_logger.Log(TraceLevel::kFailure, kKeywordApi, kName,
                 L"Fail format, equal to requested, no suggestion possible");
    return Decision{}.Answer(requested, supported);
  }

  const UNCOMPRESSEDAUDIOFORMAT& record = decision.suggestion.m_record;
  Info(kName, L"Creating suggested format");
  Info(kName, L"%s = { %08X, %u, %u, %u, %f, %08X }", L"suggested", record.guidFormatType.Data1,
       record.dwSamplesPerFrame, record.dwBytesPerSampleContainer, record.dwValidBitsPerSample,
       record.fFramesPerSecond, record.dwChannelMask);
  const HRESULT hr = decision.Answer(requested, supported);
  Info(kName, L"Create suggested hr: 0x%08x", FAILED(hr) ? hr : S_OK);
  return hr;
}

uint32_t AudioFormat::DefaultChannelMask(uint32_t channels) {
  return channels < kDefaultMasks.size() ? kDefaultMasks[channels] : 0;
}

uint32_t AudioFormat::MaskChannelCount(uint32_t mask) { return std::popcount(mask & kSpeakerBits); }

bool AudioFormat::GUIDEquals() const {
  const bool equal = m_record.guidFormatType == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  Info(L"AudioFormat::GUIDEquals", L"GUID: 0x%08x, is GUID equal: %d",
       m_record.guidFormatType.Data1, equal);
  return equal;
}

bool AudioFormat::FormatsEqual(const AudioFormat& other) const {
  const UNCOMPRESSEDAUDIOFORMAT& a = m_record;
  const UNCOMPRESSEDAUDIOFORMAT& b = other.m_record;
  const bool masksAgree =
      a.dwChannelMask == b.dwChannelMask || IsChannelMaskUnset() || other.IsChannelMaskUnset();
  const bool equal =
      this == &other ||
      (a.guidFormatType == b.guidFormatType && a.dwSamplesPerFrame == b.dwSamplesPerFrame &&
       a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
       a.dwValidBitsPerSample == b.dwValidBitsPerSample &&
       a.fFramesPerSecond == b.fFramesPerSecond && masksAgree);
  Info(L"AudioFormat::FormatsEqual", L"<< Is format equal: %d", equal);
  return equal;
}

bool AudioFormat::HasFrontPair() const {
  return IsChannelMaskUnset() || (m_record.dwChannelMask & kFrontPair) == kFrontPair;
}

bool AudioFormat::IsStereoCompatible(const AudioFormat& other) const {
  return m_record.fFramesPerSecond == other.m_record.fFramesPerSecond &&
         m_record.dwBytesPerSampleContainer == other.m_record.dwBytesPerSampleContainer &&
         std::min(m_record.dwSamplesPerFrame, other.m_record.dwSamplesPerFrame) >= 2 &&
         HasFrontPair() && other.HasFrontPair();
}

bool AudioFormat::ForceFloat() {
  const bool wasFloat = m_record.guidFormatType == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT &&
                        m_record.dwBytesPerSampleContainer == 4 &&
                        m_record.dwValidBitsPerSample == 32;
  m_record.guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  m_record.dwBytesPerSampleContainer = 4;
  m_record.dwValidBitsPerSample = 32;
  return !wasFloat;
}

}  // namespace qel
