/*
 * Plays one fuzz input as foreign software that stores values, often malformed ones, at the
 * endpoint of a playing stream. The constructor draws the format and the endpoint, run() stores a
 * first set of values before the stream is initialised and locked, and random steps follow until
 * the choices or the playtime run out. All steps share one stream and one endpoint. bypassed_,
 * refreshed at each lock, decides whether play() checks the output against the ceiling.
 */
#include "fuzz/checks.h"
#include "fuzz/com_rig.h"
#include "fuzz/surfaces.h"
#include "fuzz/values.h"
#include "host/all_settings.h"

namespace qel::fuzz {
namespace {

using namespace audio_engine;

// Those of the component, and those of Windows that it reads.
std::vector<Setting> settings_to_write() {
  std::vector<Setting> settings = AllSettings();
  // As unsigned settings, these two are passed over by write_all() and reach the endpoint through
  // single writes.
  settings.push_back({L"", PKEY_AudioEndpoint_FormFactor, ValueType::kUnsigned, {0, 10}});
  settings.push_back({L"", PKEY_AudioEndpoint_GUID, ValueType::kUnsigned});
  return settings;
}

// Other software, writing to the endpoint of one well-behaved stream.
class PropertyWriter {
 public:
  explicit PropertyWriter(Choices& choices)
      : choices_(choices),
        playtime_(choices),
        format_(draw_stream_format(choices)),
        endpoint_(choices.one_of<uint32_t>({Headphones, Speakers})) {}

  void run() {
    using Self = PropertyWriter;
    // Repeated entries are weights: play and change_one each fill three places of twelve,
    // change_blob two.
    static constexpr void (Self::*kSteps[])() = {
        &Self::play,       &Self::play,         &Self::play,         &Self::change_one,
        &Self::change_one, &Self::change_one,   &Self::change_blob,  &Self::change_blob,
        &Self::relock,     &Self::list_effects, &Self::choose_sound, &Self::change_unknown_key};
    if (!choices_.one_in(4)) write_all();
    for (uint32_t count = choices_.below(4); count > 0; --count) write(choices_.among(settings_));
    require(stream_.initialize(endpoint_) == S_OK, "no stored value fails the initialisation");
    lock();
    while (!choices_.exhausted() && !playtime_.is_over()) (this->*choices_.among(kSteps))();
  }

 private:
  void write(const Setting& setting) {
    const auto draw =
        choices_.one_in(setting.type == ValueType::kBlob ? 3 : 8) ? draw_damaged_value : draw_value;
    endpoint_.set({setting.key, draw(choices_, setting, format_.output_channels), setting.store});
  }

  // Without the control keys, most of which would switch everything off.
  void write_all() {
    for (const Setting& setting : settings_) {
      if (setting.type != ValueType::kUnsigned) write(setting);
    }
  }

  void change(const Setting& setting) {
    // The value must be stored before the notification, which carries just the key.
    write(setting);
    notify(stream_, endpoint_, setting.key);
  }
  void change_one() { change(choices_.among(settings_)); }
  void change_blob() {
    std::vector<Setting> blobs = settings_;
    std::erase_if(blobs, [](const Setting& setting) { return setting.type != ValueType::kBlob; });
    change(choices_.among(blobs));
  }
  void change_unknown_key() {
    Setting setting = choices_.among(settings_);
    setting.key.pid = draw_integer(choices_, {0, 63});
    // As an integer, the setting stays clear of draw_blob(), whose search for a key does not stop
    // at the end of the table.
    setting.type = ValueType::kInteger;
    change(setting);
  }

  void lock() {
    // Read at the lock and not at each write, so a bypass changed during play counts from the next
    // relock. With none stored, the last answer stands.
    bypassed_ = stored_bypass(endpoint_).value_or(bypassed_);
    require(stream_.lock(format_) == S_OK, "no stored value fails the lock");
  }
  void relock() {
    stream_.unlock();
    format_ = draw_stream_format(choices_);
    lock();
  }

  void list_effects() { require(ask_for_effects(stream_, nullptr) == S_OK, "effects are listed"); }
  void choose_sound() { sound_ = Sound::draw(choices_); }

  void play() {
    const uint32_t frames = playtime_.draw_frames(choices_);
    // The last block may be short: 512 frames at a period of 480 play as 480 and 32.
    for (uint32_t done = 0; done < frames; done += format_.period) {
      play_period(stream_, sound_, std::min(frames - done, format_.period), BUFFER_VALID);
      if (!bypassed_) require_under_ceiling(stream_.output());
    }
  }

  Choices& choices_;
  const std::vector<Setting> settings_ = settings_to_write();
  // Members initialise in the order of declaration, so playtime_, format_ and endpoint_ take their
  // choices in this order. Moving them changes what a saved input does.
  Playtime playtime_;
  StreamFormat format_;
  Endpoint endpoint_;
  Stream stream_ = create_stream();
  Sound sound_;
  bool bypassed_ = false;
};

}  // namespace

void fuzz_properties(Bytes input) {
  // Declared before the writer and destroyed after it, so it spans the whole life of the stream.
  const SystemWatch watch;
  Choices choices(input);
  PropertyWriter(choices).run();
}

}  // namespace qel::fuzz
