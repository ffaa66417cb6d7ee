/*
 * Carries out the steps that go through the COM object and checks what can be told from outside:
 * frame counts, buffer flags, the effects list, the radar's texts and the balance of system
 * resources. A stream has to be locked before a period is played, since its format and buffers are
 * used as they are.
 */
#include "fuzz/com_rig.h"

#include <sstream>

#include "fuzz/checks.h"
#include "platform/property_value.h"
#include "platform/unique_handle.h"
#include "radar/radar.h"
#include "tools/audio_engine/component.h"

namespace qel::fuzz {
namespace {

using namespace audio_engine;

// The text is a run of angle and level pairs with one character after each number. If it ends
// early, the next extraction fails and so does the check. The character after the last level may
// be missing, as the stream is not looked at again.
void require_radar_text(const stand_in::RegistryWrite& write) {
  std::wistringstream text(std::get<std::wstring>(write.value));
  for (uint32_t sector = 0; sector < kRadarSectors; ++sector) {
    int angle = 0;
    int level = -1;
    (text >> angle).ignore() >> level;
    require(text && level >= 0 && level <= 32767, "each sector of the radar has a level");
    text.ignore();
  }
}

}  // namespace

// The trace lines are put together only while somebody listens.
SystemWatch::SystemWatch()
    : registry_(stand_in::watch_registry(require_radar_text)),
      trace_(stand_in::watch_trace([](const stand_in::TraceLine&) {})) {}

SystemWatch::~SystemWatch() {
  // Undoes the clock that play_period sets. The usage is then compared while both watches still
  // stand, though it was first taken before them, so usage() must not count them.
  stand_in::set_tick_count(std::nullopt);
  require(stand_in::usage() == before_, "all that was taken from the system is given back");
}

StreamFormat draw_stream_format(Choices& choices) {
  // Braces keep the four draws in order. A series that has run out gives 48000, 2, 2 and 480.
  return {choices.one_of<uint32_t>({48000, 48000, 44100, 32000, 96000, 192000}),
          choices.one_of<uint32_t>({2, 1, 6, 8}), choices.one_of<uint32_t>({2, 2, 1, 6, 8}),
          choices.one_of<uint32_t>({480, 441, 64, 255, 256, 257, 1920, 4099})};
}

Stream create_stream() { return Stream(create_apo(DllGetClassObject)); }

void notify(const Stream& stream, const Endpoint& endpoint, const PROPERTYKEY& key) {
  stream.as<IMMNotificationClient>()->OnPropertyValueChanged(endpoint.device_id().c_str(), key);
}

std::optional<bool> stored_bypass(const Endpoint& endpoint) {
  const auto value = PropertyValue(&endpoint.store(), APOCONTROL_LockForProcess).Unsigned();
  return value ? std::optional(*value != 0) : std::nullopt;
}

HRESULT ask_for_effects(const Stream& stream, HANDLE event) {
  GUID* ids = nullptr;
  UINT count = 0;
  const HRESULT result = stream.as<IAudioSystemEffects2>()->GetEffectsList(&ids, &count, event);
  // Takes ownership before the check, so the list is freed on return whatever the result.
  const UniqueTaskMemory<GUID> owner(ids);
  require(FAILED(result) || (ids == nullptr) == (count == 0), "the effects match their count");
  return result;
}

void play_period(Stream& stream, Sound& sound, uint32_t frames, APO_BUFFER_FLAGS flags) {
  const StreamFormat& format = stream.format();
  // The number of frames must not exceed the period that the input was made for.
  sound.fill(stream.input().first(size_t{frames} * format.input_channels), format.input_channels);
  // The radar publishes by the clock, which must keep up with the sound.
  stand_in::set_tick_count(GetTickCount64() + 1000 * frames / format.rate);
  const APO_BUFFER_FLAGS answer = stream.process(frames, flags);
  const bool played = flags == BUFFER_VALID || flags == BUFFER_SILENT;
  require(stream.output().size() == (played ? size_t{frames} * format.output_channels : 0),
          "as many frames leave as came");
  // Silence may come back as valid or silent, but valid input has to stay valid. Any other flag
  // must give an empty output marked invalid.
  require(played ? answer == BUFFER_VALID || answer == flags : answer == BUFFER_INVALID,
          "the output's flags follow the input's");
}

}  // namespace qel::fuzz
