/*
 * Asks an object which stream formats it takes and checks whether it accepts them, offers another
 * or refuses. One table of requests goes through both the input and the output question, with
 * records built by floats and wrapped by media_type; UnreadableType supplies a type whose contents
 * cannot be had. The later tests move on to locking, where the two connections must also agree
 * with each other. Locking needs an initialised object, and the reported input channel count
 * follows the lock until it is released.
 */
#include <cmath>
#include <cstring>

#include "tests/host/host_fixture.h"

namespace qel::test {
namespace {

using Formats = HostTest;
using Format = UNCOMPRESSEDAUDIOFORMAT;

constexpr GUID kPcm = KSDATAFORMAT_SUBTYPE_PCM;
constexpr GUID kFloat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;

// Every sample is 32 valid bits in a 4-byte container. A mask of 0 leaves the speaker positions
// unstated, and the rate is a float so that a row can pass NAN.
Format floats(DWORD channels, float rate, DWORD mask) {
  return {kFloat, channels, 4, 32, rate, mask};
}

struct UnreadableType : ATL::Implements<IAudioMediaType> {
  HRESULT IsCompressedFormat(BOOL*) override { return E_FAIL; }
  HRESULT IsEqual(IAudioMediaType*, DWORD*) override { return E_FAIL; }
  const WAVEFORMATEX* GetAudioFormat() override { return nullptr; }
  HRESULT GetUncompressedAudioFormat(Format*) override { return E_FAIL; }
};

// A mask must name as many speakers as there are channels: 0x7 names three for two channels and is
// refused. Bits above the defined positions are not counted, so 0x40004 passes for mono. A
// suggestion keeps what it can: four channels at 44100 become two at 44100. The opposite side's
// rate is adopted when it is supported, as 96000 is, but 22050 gives way to 48000. A suggestion
// always carries a filled-in mask.
TEST_F(Formats, BothDirectionsAcceptSuggestOrRefuse) {
  const struct {
    Format request;
    float opposite_rate;  // 0 for no opposite.
    HRESULT result;
    Format suggestion{};
  } cases[] = {
      {floats(2, 48000, 0), 48000, S_OK},
      {floats(6, 32000, 0x60F), 0, S_OK},
      {floats(8, 192000, 0x80000000), 0, S_OK},
      {floats(1, 96000, 0x40004), 0, S_OK},
      {floats(2, 48000, 0x7), 0, APOERR_FORMAT_NOT_SUPPORTED},
      {floats(0, 48000, 0), 0, APOERR_FORMAT_NOT_SUPPORTED},
      {floats(4, 44100, 0x33), 0, S_FALSE, floats(2, 44100, 0x3)},
      {floats(99, 44100, 0), 0, S_FALSE, floats(2, 44100, 0x3)},
      {floats(8, 44100, 0), 96000, S_FALSE, floats(8, 96000, 0x63F)},
      {floats(6, 44100, 0x60F), 22050, S_FALSE, floats(6, 48000, 0x60F)},
      {floats(1, NAN, 0), 0, S_FALSE, floats(1, 48000, 0x4)},
      {{kPcm, 6, 4, 32, 48000, 0}, 0, S_FALSE, floats(6, 48000, 0x3F)},
      {{kFloat, 2, 8, 32, 48000, 0}, 0, S_FALSE, floats(2, 48000, 0x3)},
      {{kFloat, 2, 4, 24, 48000, 0}, 0, S_FALSE, floats(2, 48000, 0x3)},
  };
  const Stream stream = open();
  // Pointers to the two methods let the same rows check both directions.
  for (const auto ask : {&IAudioProcessingObject::IsInputFormatSupported,
                         &IAudioProcessingObject::IsOutputFormatSupported}) {
    for (const auto& one : cases) {
      SCOPED_TRACE(&one - cases);
      const auto request = media_type(one.request);
      // The opposite type is stereo whatever the request holds, so in these rows only its rate has
      // an influence.
      const auto opposite =
          one.opposite_rate > 0 ? media_type(floats(2, one.opposite_rate, 0)) : nullptr;
      // A fresh null pointer for each request lets a refusal prove that it handed out nothing.
      CComPtr<IAudioMediaType> answer;
      const TraceLog log;
      ASSERT_EQ((stream.as<IAudioProcessingObject>()->*ask)(opposite, request, answer.Receive()),
                one.result);
      EXPECT_EQ(log.lines.size(), 2u);
      if (one.result == S_FALSE) {
        Format suggested;
        answer->GetUncompressedAudioFormat(&suggested);
        // The record consists of a GUID and 4-byte fields with no padding, so comparing bytes
        // compares each field exactly, the rate included.
        EXPECT_EQ(std::memcmp(&suggested, &one.suggestion, sizeof suggested), 0);
      } else {
        // Acceptance hands back the very object that was passed in, not a copy with equal
        // contents.
        EXPECT_TRUE(answer == (one.result == S_OK ? request : nullptr));
      }
    }
  }
}

// A null request or a null place for the answer is a caller's error, E_POINTER. A type that cannot
// be read counts as unsupported, whether it is the request or the opposite.
TEST_F(Formats, NullAndUnreadableTypesAreRefused) {
  const Stream stream = open();
  const auto good = media_type(floats(2, 48000, 0));
  const auto bad = ATL::CComObject<UnreadableType>::Create();
  CComPtr<IAudioMediaType> answer;
  EXPECT_EQ(stream->IsInputFormatSupported(good, nullptr, answer.Receive()), E_POINTER);
  EXPECT_EQ(stream->IsInputFormatSupported(good, good, nullptr), E_POINTER);
  EXPECT_EQ(stream->IsInputFormatSupported(good, bad, answer.Receive()),
            APOERR_FORMAT_NOT_SUPPORTED);
  EXPECT_EQ(stream->IsInputFormatSupported(bad, good, answer.Receive()),
            APOERR_FORMAT_NOT_SUPPORTED);
}

// Exactly one output is allowed, its format must match the stereo input in rate and channels, and
// it must hold at least the input's 480 frames: 479 is one too few. The successful row comes last
// because it leaves the object locked.
TEST_F(Formats, ALockChecksItsConnections) {
  const auto stereo = media_type(floats(2, 48000, 0));
  const auto slower = media_type(floats(2, 44100, 0));
  const auto quad = media_type(floats(4, 48000, 0));
  const struct {
    UINT32 output_count;
    IAudioMediaType* output_type;
    UINT32 output_frames;
    HRESULT result;
  } cases[] = {
      {0, stereo, 480, APOERR_NUM_CONNECTIONS_INVALID},
      {2, stereo, 480, APOERR_NUM_CONNECTIONS_INVALID},
      {1, nullptr, 480, E_POINTER},
      {1, slower, 480, APOERR_FORMAT_NOT_SUPPORTED},
      {1, quad, 480, APOERR_FORMAT_NOT_SUPPORTED},
      {1, stereo, 479, APOERR_INVALID_OUTPUT_MAXFRAMECOUNT},
      {1, stereo, 480, S_OK},
  };
  const auto configuration = open().as<IAudioProcessingObjectConfiguration>();
  EXPECT_EQ(configuration->LockForProcess(1, nullptr, 1, nullptr), E_POINTER);
  for (const auto& one : cases) {
    APO_CONNECTION_DESCRIPTOR in{APO_CONNECTION_BUFFER_TYPE_EXTERNAL, 0, 480, stereo, 0};
    APO_CONNECTION_DESCRIPTOR out{in.Type, 0, one.output_frames, one.output_type, 0};
    APO_CONNECTION_DESCRIPTOR* inputs[] = {&in};
    // The same descriptor appears twice so that a count of 2 still points at valid entries.
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&out, &out};
    EXPECT_EQ(configuration->LockForProcess(1, inputs, one.output_count, outputs), one.result);
  }
  EXPECT_EQ(Stream(component.create()).lock({}), APOERR_NOT_INITIALIZED);
}

// Unlocking must forget the 6 channels of the lock and return to 2.
TEST_F(Formats, TheInputChannelCountIsTwoUnlessLocked) {
  Stream stream = open();
  const auto count = [&stream] {
    // Starting from 0 exposes a call that reports success without writing a count.
    UINT32 channels = 0;
    EXPECT_EQ(stream->GetInputChannelCount(&channels), S_OK);
    return channels;
  };
  EXPECT_EQ(count(), 2u);
  stream.lock({.input_channels = 6});
  EXPECT_EQ(count(), 6u);
  stream.unlock();
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(stream->GetInputChannelCount(nullptr), E_POINTER);
}

}  // namespace
}  // namespace qel::test
