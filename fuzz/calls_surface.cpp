/*
 * Turns a string of bytes into calls on up to three audio processing objects that share an
 * endpoint, in orders both proper and odd. Each turn draws one step from a table, and one turn in
 * twelve runs it while a system call is made to fail. Beside each stream stand flags that predict
 * its answers: whether an unlock must succeed, and whether the output must keep under the ceiling.
 * They have to be updated along with each call that changes the object, or a correct answer would
 * count as a fault. The system watch is made before the caller and so compares usage after the
 * objects are gone.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "fuzz/checks.h"
#include "fuzz/com_rig.h"
#include "fuzz/surfaces.h"
#include "fuzz/values.h"
#include "host/all_settings.h"
#include "platform/unique_handle.h"

namespace qel::fuzz {
namespace {

using namespace audio_engine;
using ATL::CComPtr;

// A supported format with some of its fields replaced.
UNCOMPRESSEDAUDIOFORMAT draw_format(Choices& choices, uint32_t rate, uint32_t channels) {
  UNCOMPRESSEDAUDIOFORMAT format = float_format(rate, channels);
  // A draw of 0 changes nothing here, so a series that has run out yields the plain float format.
  if (choices.one_in(8)) format.guidFormatType = KSDATAFORMAT_SUBTYPE_PCM;
  if (choices.one_in(8)) format.dwSamplesPerFrame = draw_integer(choices, {0, 33});
  if (choices.one_in(8)) format.dwBytesPerSampleContainer = draw_integer(choices, {0, 8});
  if (choices.one_in(8)) format.dwValidBitsPerSample = draw_integer(choices, {0, 64});
  if (choices.one_in(8)) {
    // The four bytes of random bits are taken before the pick and whichever entry is picked,
    // because the list is complete before one_of draws from it. The channel masks below work the
    // same way.
    format.fFramesPerSecond = choices.one_of({0.0f, -48000.0f, 48000.5f, 44100.0f, 88200.0f, NAN,
                                              INFINITY, std::bit_cast<float>(choices.bits())});
  }
  if (choices.one_in(4)) {
    format.dwChannelMask = choices.one_of({0x3u, 0x4u, 0x3Fu, 0x63Fu, ~0u, choices.bits()});
  }
  return format;
}

// An object, and what its caller knows of it.
struct Object {
  Stream stream = create_stream();
  // Set by a lock through the stream, cleared by a lock that goes past it, and left alone by an
  // unlock, so that play can go on with an unlocked object.
  bool has_buffers = false;
  bool locked = false;
  // Whether the last initialization left the object with its property stores. An odd one that
  // fails clears it, and the next start then initializes again.
  bool has_stores = false;
  // Refreshed at a successful lock. A change to the store between locks does not touch it.
  bool bypassed = false;
  // Once set it stays until the object is replaced, and the ceiling is no longer required of the
  // output.
  bool may_copy_for_life = false;
};

// An audio engine that keeps to no order, with a few objects on one endpoint.
class ComCaller {
 public:
  explicit ComCaller(Choices& choices)
      : choices_(choices), playtime_(choices), endpoint_(choices.below(11)) {}

  void run() {
    // The limit is in the store before any object is initialized, because note_lock_attempt
    // reckons with this number.
    endpoint_.set({APOCONTROL_MaxInstance, limit_});
    endpoint_.set("sound-radar-enable=1");
    if (choices_.one_in(2)) {
      for (const Setting& setting : settings_) write(setting);
    }
    while (!choices_.exhausted() && !playtime_.is_over()) {
      if (choices_.one_in(12)) {
        step_while_failing();
      } else {
        step();
      }
    }
  }

 private:
  void step() {
    using Self = ComCaller;
    // An entry's share of the table is its chance: play has 4 of 19. It also stands first, so a
    // series that has run out goes on playing until the playtime is over. Moving or adding entries
    // changes what stored inputs mean.
    static constexpr void (Self::*kSteps[])() = {&Self::play,
                                                 &Self::play,
                                                 &Self::play,
                                                 &Self::play,
                                                 &Self::start,
                                                 &Self::start,
                                                 &Self::lock,
                                                 &Self::unlock,
                                                 &Self::initialize,
                                                 &Self::lock_oddly,
                                                 &Self::initialize_oddly,
                                                 &Self::negotiate,
                                                 &Self::switch_object,
                                                 &Self::replace_object,
                                                 &Self::change_setting,
                                                 &Self::change_control,
                                                 &Self::choose_sound,
                                                 &Self::ask,
                                                 &Self::tell_of_devices};
    (this->*choices_.among(kSteps))();
  }

  // The failure comes while the radar's worker rests, so that it is this step that meets it.
  void step_while_failing() {
    using stand_in::Call;
    const auto call = static_cast<Call>(choices_.below(static_cast<uint32_t>(Call::kCount)));
    const uint32_t skipped = choices_.below(4);
    stand_in::wait_for_idle_threads();
    // It lives to the end of the function, past the second wait, so work that the step left to
    // other threads also ends within its scope.
    const stand_in::Failure failure(call, skipped, choices_.one_of({1, INT32_MAX}));
    step();
    stand_in::wait_for_idle_threads();
    if (call == Call::kVirtualAlloc && failure.happened()) object().may_copy_for_life = true;
  }

  Object& object() { return objects_[current_]; }
  Stream& stream() { return object().stream; }
  template <typename T>
  T* or_null(T* pointer) {
    return choices_.one_in(8) ? nullptr : pointer;
  }

  void switch_object() { current_ = choices_.below(objects_.size()); }
  // The new object is created before the old one is let go, and the old one may still be locked at
  // that point. All flags start afresh.
  void replace_object() { object() = Object(); }
  void choose_sound() { sound_ = Sound::draw(choices_); }

  void start() {
    if (!object().has_stores) initialize();
    // This is fine on an object that is not locked: unlock then requires the call to fail.
    unlock();
    lock();
  }

  void initialize() {
    stream().initialize(endpoint_);
    object().has_stores = true;
  }

  void initialize_oddly() {
    APOInitSystemEffects2 record = endpoint_.init_record();
    record.pAPOEndpointProperties = or_null(record.pAPOEndpointProperties);
    record.pAPOSystemEffectsProperties = or_null(record.pAPOSystemEffectsProperties);
    record.pDeviceCollection = or_null(record.pDeviceCollection);
    record.AudioProcessingMode.Data1 += choices_.below(2);
    const auto size = choices_.one_of<uint32_t>({88, 56, 88, 56, 0, 55, 87, 89});
    // The block is exactly as long as the size that is passed on, so a read beyond the stated size
    // leaves the heap block. A size larger than the record leaves zeros at the end.
    std::vector<BYTE> bytes(size);
    std::copy_n(reinterpret_cast<BYTE*>(&record), std::min<size_t>(size, sizeof record),
                bytes.begin());
    // Success here means S_OK itself, so S_FALSE would count as having no stores.
    object().has_stores = stream()->Initialize(size, or_null(bytes.data())) == S_OK;
  }

  CComPtr<IAudioMediaType> draw_type(uint32_t rate, uint32_t channels) {
    return choices_.one_in(16) ? CComPtr<IAudioMediaType>()
                               : media_type(draw_format(choices_, rate, channels));
  }

  void negotiate() {
    const StreamFormat format = draw_stream_format(choices_);
    const auto opposite = draw_type(format.rate, format.output_channels);
    const auto requested = draw_type(format.rate, format.input_channels);
    const auto method = choices_.one_of({&IAudioProcessingObject::IsInputFormatSupported,
                                         &IAudioProcessingObject::IsOutputFormatSupported});
    CComPtr<IAudioMediaType> answer;
    const HRESULT result =
        (stream().operator->()->*method)(opposite, requested, or_null(answer.Receive()));
    // S_FALSE is a success too and must bring a format. If the out pointer was null, the answer
    // stays empty and the call has to fail.
    require(SUCCEEDED(result) == (answer != nullptr), "a format comes with success only");
  }

  // Even a lock that fails can find the limit reached. Without its stores an object goes by
  // whatever limit the process had last.
  void note_lock_attempt() {
    // This has to run before the lock is tried, and an object that is locked already keeps its
    // flag as it is.
    if (object().locked) return;
    const auto others = std::count_if(objects_.begin(), objects_.end(),
                                      [](const Object& other) { return other.locked; });
    // With a limit of 2 and both other objects locked, this one may be refused its place. A limit
    // of 5 cannot be reached by count, as there are at most two others.
    if (others >= limit_ || !object().has_stores) object().may_copy_for_life = true;
  }

  void note_lock(bool buffers_fit) {
    require(!object().locked, "an object is locked only once");
    object().locked = true;
    object().has_buffers = buffers_fit;
    // If the store holds no value, the object keeps the bypass it had.
    object().bypassed = stored_bypass(endpoint_).value_or(object().bypassed);
  }

  void lock() {
    note_lock_attempt();
    if (SUCCEEDED(stream().lock(draw_stream_format(choices_)))) note_lock(true);
  }

  void lock_oddly() {
    const StreamFormat format = draw_stream_format(choices_);
    const auto input_type = draw_type(format.rate, format.input_channels);
    const auto output_type = draw_type(format.rate, format.output_channels);
    // The lock goes straight to the interface and not through the stream, so the stream's buffers
    // are not known to fit this format. That is why note_lock gets false, and the next play starts
    // the object anew.
    APO_CONNECTION_DESCRIPTOR input = {{}, 0, format.period, input_type, 0};
    APO_CONNECTION_DESCRIPTOR output = {{}, 0, format.period - choices_.one_in(8), output_type, 0};
    // Both lists have two entries, so a count of 2 still stays within the array. Braces also fix
    // the order of the draws from left to right.
    APO_CONNECTION_DESCRIPTOR* inputs[] = {or_null(&input), &input};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {or_null(&output), &output};
    const uint32_t counts[] = {choices_.one_of({1u, 1u, 1u, 1u, 0u, 2u}),
                               choices_.one_of({1u, 1u, 1u, 1u, 0u, 2u})};
    APO_CONNECTION_DESCRIPTOR** lists[] = {or_null(inputs), or_null(outputs)};
    note_lock_attempt();
    const auto configuration = stream().as<IAudioProcessingObjectConfiguration>();
    if (SUCCEEDED(configuration->LockForProcess(counts[0], lists[0], counts[1], lists[1])))
      note_lock(false);
  }

  void unlock() {
    // The requirement holds both ways: a locked object has to unlock, and an unlocked one has to
    // refuse.
    require(SUCCEEDED(stream().unlock()) == object().locked, "only a locked object unlocks");
    object().locked = false;
  }

  // Also after an unlock.
  void play() {
    // Nothing is played in this turn. If the lock fails too, a later play tries again.
    if (!object().has_buffers) return start();
    const auto flags = choices_.one_of({BUFFER_VALID, BUFFER_VALID, BUFFER_VALID, BUFFER_SILENT,
                                        BUFFER_SILENT, BUFFER_INVALID, APO_BUFFER_FLAGS{3}});
    const uint32_t period = stream().format().period;
    const uint32_t frames = choices_.one_in(2) ? choices_.below(period + 1) : period;
    const uint32_t total = playtime_.draw_frames(choices_);
    // A period counts as at least 64 frames, so that empty ones come to an end as well: with 0
    // frames and a total of 640 there are ten calls.
    for (uint32_t done = 0; done < total; done += std::max(frames, 64u)) {
      play_period(stream(), sound_, frames, flags);
      if (!object().bypassed && !object().may_copy_for_life)
        require_under_ceiling(stream().output());
    }
  }

  void write(const Setting& setting) {
    // The store is left unchanged for these, though change_setting still sends its notification.
    if (setting.type == ValueType::kUnsigned) return;
    endpoint_.set({setting.key, draw_value(choices_, setting, stream().format().output_channels)});
  }
  void notify_all(const PROPERTYKEY& key) {
    // The objects share the endpoint, so each is told and not just the current one.
    for (const Object& each : objects_) notify(each.stream, endpoint_, key);
  }
  void change_setting() {
    const Setting& setting = choices_.among(settings_);
    write(setting);
    notify_all(setting.key);
  }
  void change_control() {
    const Setting& setting = choices_.among(kControlSettings);
    // A new limit in the store would no longer agree with limit_, on which note_lock_attempt
    // relies.
    if (setting.key == APOCONTROL_MaxInstance) return;
    endpoint_.set({setting.key, draw_value(choices_, setting, 0), setting.store});
    notify_all(setting.key);
  }

  void ask() {
    HNSTIME latency = 0;
    UINT32 channels = 0;
    APO_REG_PROPERTIES* properties = nullptr;
    stream()->Reset();
    stream()->GetLatency(or_null(&latency));
    stream()->GetInputChannelCount(or_null(&channels));
    stream()->GetRegistrationProperties(or_null(&properties));
    // CoTaskMemFree accepts null, which is what remains if the call gave nothing.
    CoTaskMemFree(properties);
    const UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ask_for_effects(stream(), or_null(event.get()));
  }

  void tell_of_devices() {
    // Kept in a variable because the pointer chosen below must stay valid through all five
    // notifications.
    const std::wstring long_id(3000, L'%');
    const wchar_t* id = choices_.one_of<const wchar_t*>(
        {endpoint_.device_id().c_str(), other_.device_id().c_str(), L"", long_id.c_str(), nullptr});
    const auto client = stream().as<IMMNotificationClient>();
    client->OnDeviceAdded(id);
    client->OnDeviceStateChanged(id, choices_.below(16));
    client->OnDefaultDeviceChanged(EDataFlow{}, ERole{}, id);
    client->OnPropertyValueChanged(id, choices_.among(settings_).key);
    client->OnDeviceRemoved(id);
  }

  Choices& choices_;
  const std::vector<Setting> settings_ = AllSettings();
  Playtime playtime_;
  Endpoint endpoint_;
  Endpoint other_;
  // Members are initialized in the order of their declaration, so this is drawn after the
  // endpoint's number. Moving a member that draws changes the meaning of stored inputs.
  const uint32_t limit_ = choices_.one_of({5u, 5u, 2u, 1u});
  std::array<Object, 3> objects_;
  size_t current_ = 0;
  Sound sound_;
};

}  // namespace

void fuzz_calls(Bytes input) {
  const SystemWatch watch;
  Choices choices(input);
  ComCaller(choices).run();
}

}  // namespace qel::fuzz
