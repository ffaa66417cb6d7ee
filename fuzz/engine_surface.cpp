/*
 * Drives the engine through its plain functions, with settings, sounds, layouts and object
 * metadata drawn from a string of bytes. Steps change the call, sound and scene that are kept
 * between turns, and play then uses whatever they hold. In a call, sound is written to an input
 * buffer, the prepare function returns the number of output channels, and the process function
 * fills a buffer of just that size, which is read back and held to the ceiling. At the end a plain
 * call with noise must still be heard.
 */
#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "engine/instance.h"
#include "fuzz/caller_buffers.h"
#include "fuzz/checks.h"
#include "fuzz/scene.h"
#include "fuzz/sound.h"
#include "fuzz/surfaces.h"
#include "fuzz/values.h"
#include "host/engine_keys.h"

namespace qel::fuzz {
namespace {

using Meter = std::array<int32_t, 20>;

template <typename Items>
auto* data_or_null(Items& items) {
  // An empty list reaches the engine as null, which the standard does not promise for data() of an
  // empty vector.
  return items.empty() ? nullptr : items.data();
}

void require_within(const Meter& meter, Range range) {
  require(std::all_of(meter.begin(), meter.end(), [&](int32_t x) { return range.Contains(x); }),
          "a meter stays within its range");
}

SampleLayout draw_sample_layout(Choices& choices) {
  // Two draws in three give code 7, the others any code from 0 to 9. The engine may refuse a
  // format, and make_call then returns nothing.
  const uint32_t code = choices.one_in(3) ? choices.below(10) : 7;
  return {static_cast<SampleFormat>(code), choices.one_in(2)};
}

// What a caller decides for each call.
struct Call {
  // These defaults make up the plain call on which require_sound relies.
  uint32_t blocks = 1;
  uint32_t channels = 2;
  SampleLayout input{};
  SampleLayout output{};
  bool as_bands = false;
  bool with_metadata = false;
  uint32_t metadata_offset = 0;
  uint32_t mode_word = 0;
  Integers steering{};
  Integers downmix_gains{};
};

class EngineCaller {
 public:
  // The instance is built inside memory_, so that has to be declared before engine_ and must not
  // be renewed later. It is full of rubbish when oru_init gets it, so state left unset does not
  // pass for zero. The offsets of 0 to 31 bytes try out different alignments.
  EngineCaller(Choices& choices, const OruSettings& settings)
      : choices_(choices),
        settings_(settings),
        playtime_(choices),
        memory_(oru_query_mem(settings), choices.below(32)),
        scratch_(oru_query_scratch(settings), choices.below(32)),
        engine_(oru_init(settings, memory_.renew())) {}
  // The body of a destructor runs before the members go, so the engine is closed while its memory
  // still exists.
  ~EngineCaller() { oru_close(engine_); }

  void run() {
    using Self = EngineCaller;
    static constexpr void (Self::*kSteps[])() = {
        &Self::play,           &Self::play,         &Self::play,         &Self::play,
        &Self::set_one,        &Self::set_one,      &Self::set_all,      &Self::set_output_mode,
        &Self::choose_sound,   &Self::choose_sound, &Self::choose_input, &Self::choose_options,
        &Self::choose_objects, &Self::move_objects, &Self::read_meters,  &Self::play_while_locked};
    if (!choices_.one_in(4)) set_all();
    set_output_mode();
    choose_input();
    while (!choices_.exhausted() && !playtime_.is_over()) (this->*choices_.among(kSteps))();
    require_sound();
  }

 private:
  void set(const EngineKey& key) {
    if (const auto* integer = std::get_if<IntegerSetter>(&key.setter)) {
      integer->set(engine_, draw_integer(choices_, key.setting.range));
    } else if (const auto* pair = std::get_if<PairSetter>(&key.setter)) {
      // Drawn in a statement of its own, because two draws among the arguments of one call would
      // have no fixed order.
      const int32_t low = draw_integer(choices_, pair->low);
      pair->set(engine_, low, draw_integer(choices_, pair->high));
    } else if (const auto* setter = std::get_if<ListSetter>(&key.setter)) {
      const List list = draw_list(choices_, *setter);
      // The value only points into list, which therefore has to live until the setter returns.
      ListValue value = {list.count};
      for (size_t i = 0; i < list.arrays.size(); ++i)
        value.arrays[i] = data_or_null(list.arrays[i]);
      setter->set(engine_, value);
    }
  }
  void set_one() { set(choices_.among(kEngineKeys)); }
  void set_all() {
    for (const EngineKey& key : kEngineKeys) {
      if (key.setting.type != ValueType::kBlob || choices_.one_in(2)) set(key);
    }
  }

  void set_output_mode() {
    mode_ = static_cast<ProcessingMode>(choices_.below(13));
    const int32_t outputs = draw_integer(choices_, {0, kMaxChannels});
    // The clamp gives the matrix at least one output's worth of entries: a count of 0 is sized
    // like a count of 1.
    const size_t entries =
        oru_get_output_channels(mode_) * std::clamp<int32_t>(outputs, 1, kMaxChannels);
    const Integers matrix = choices_.one_in(3) ? draw_matrix(choices_, entries) : Integers();
    oru_set_output_mode(engine_, mode_, outputs, data_or_null(matrix));
  }

  void choose_sound() { sound_ = Sound::draw(choices_); }

  void choose_input() {
    // Covers a call with no blocks and one with a block more than kMaxBlocksPerCall.
    call_.blocks = choices_.one_in(4) ? choices_.below(kMaxBlocksPerCall + 2) : 1;
    call_.channels =
        choices_.one_in(16) ? choices_.below(70) : choices_.one_of({2, 2, 1, 6, 8, 10});
    call_.input = draw_sample_layout(choices_);
    call_.output = draw_sample_layout(choices_);
    call_.as_bands = choices_.one_in(6);
    call_.mode_word = choices_.one_of({0u, 1u, 0u, UINT32_MAX});
    // The channels just drawn need not match the scene, so metadata waits for the next
    // choose_objects.
    call_.with_metadata = false;
  }

  void choose_options() {
    call_.steering.resize(choices_.one_of({0, 4, 4}));
    for (int32_t& value : call_.steering) {
      value = choices_.one_of(
          {0, INT32_MAX, INT32_MIN, -1, 1 << 30, static_cast<int32_t>(choices_.bits())});
    }
    call_.downmix_gains.resize(choices_.one_of({0, 2}));
    for (int32_t& gain : call_.downmix_gains) gain = draw_integer(choices_, {-32768, 23134});
  }

  void choose_objects() {
    scene_.draw_layout(choices_, settings_.renderer_inputs);
    call_.with_metadata = true;
    // One time in eight the channel count is drawn without regard to the rows of the metadata.
    call_.channels = choices_.one_in(8) ? choices_.below(70) : scene_.record().row_count;
  }
  void move_objects() {
    scene_.draw_updates(choices_);
    call_.metadata_offset = draw_integer(choices_, {0, 255 * static_cast<int32_t>(call_.blocks)});
  }

  void read_meters() {
    Meter gains{}, levels{};
    std::array<uint32_t, 20> centres{};
    uint32_t count = 0;
    const auto maybe = [this](auto* output) { return choices_.one_in(8) ? nullptr : output; };
    // The choice between pointer and null is made once and holds for all three queries below.
    int32_t* const to_gains = maybe(gains.data());
    int32_t* const to_levels = maybe(levels.data());
    uint32_t* const to_count = maybe(&count);
    const auto require_both_within = [&](Range range) {
      // The exchange clears the arrays, so values of one query are not judged by the range of the
      // next. Zero lies within each range, so an array that was not written passes.
      require_within(std::exchange(gains, {}), range);
      require_within(std::exchange(levels, {}), range);
    };

    oru_get_band_levels(engine_, to_count, maybe(centres.data()), to_gains, to_levels);
    require_both_within({-192, 576});
    // Up to 22 frequencies are asked for while the arrays hold 20, so the engine must not write
    // more than 20 results.
    const Integers hz = draw_frequencies(choices_, choices_.below(23));
    oru_get_band_levels_grouped(engine_, static_cast<uint32_t>(hz.size()),
                                reinterpret_cast<const uint32_t*>(data_or_null(hz)), to_gains,
                                to_levels);
    require_both_within({-192, 576});
    oru_get_regulator_meters(engine_, to_count, to_gains, to_levels);
    require_both_within({-2080, 0});
  }

  void play() {
    const uint32_t blocks = playtime_.draw(choices_);
    // A call with no blocks counts as one, or the loop would not end.
    for (uint32_t done = 0; done < blocks; done += std::max(call_.blocks, 1u)) make_call(call_);
  }

  // As if a setter were under way on another thread.
  void play_while_locked() {
    const LockScope lock(engine_->lock);
    // The calls are made on another thread while this one holds the lock, so an engine that waited
    // for it would hang here. Nothing in this object is used by two threads at once, as this one
    // waits in join.
    std::thread([this] { play(); }).join();
  }

  // Nothing if the call is refused.
  std::vector<float> make_call(const Call& call) {
    const OruCallOptions options = {call.with_metadata ? &scene_.record() : nullptr,
                                    call.metadata_offset, data_or_null(call.steering),
                                    data_or_null(call.downmix_gains), call.mode_word};
    const size_t frames = call.blocks * engine_->rate->block_length;
    if (call.as_bands) {
      BandBuffer input(call.channels, call.blocks * kSlots, engine_->rate->qmf_bands());
      sound_.fill(input.values(), 1);
      return process(call, oru_prepare_alt(engine_, input.frame(), options), frames);
    }
    std::vector<float> samples(frames * call.channels);
    sound_.fill(samples, call.channels);
    SampleBuffer input(call.input, call.channels, frames);
    input.write(samples);
    // Preparing is an argument and therefore done before process begins. The input and the options
    // outlive both.
    return process(call, oru_prepare(engine_, call.blocks, input.descriptor(), options), frames);
  }

  std::vector<float> process(const Call& call, uint32_t channels, size_t frames) {
    if (channels == 0) return {};
    const SampleBuffer output(call.output, channels, frames);
    // The scratch memory is spoiled before each call, so nothing that the engine left there can
    // carry over.
    oru_process(engine_, output.descriptor(), scratch_.renew());
    std::vector<float> samples = output.read();
    // The output began as NaN for float formats, so a sample that the engine did not write fails
    // this check as well.
    require_under_ceiling(samples);
    return samples;
  }

  // Whatever came before, no state is left that swallows the sound.
  void require_sound() {
    oru_set_output_mode(engine_, mode_, 0, nullptr);
    sound_ = Sound();
    // With long blocks, four blocks go ahead whose sound is not required.
    if (settings_.long_block) make_call({.blocks = 4});
    const std::vector<float> output = make_call({.blocks = 5});
    // A refused call gives an empty vector and fails here too, so the plain call has to be
    // accepted in whatever state the steps left.
    require(std::any_of(output.begin(), output.end(), [](float x) { return x != 0; }),
            "noise is heard in the end");
  }

  Choices& choices_;
  OruSettings settings_;
  Playtime playtime_;
  Rubbish memory_;
  Rubbish scratch_;
  OruInstance* engine_;
  ProcessingMode mode_ = ProcessingMode::kStereo;
  Call call_;
  Sound sound_;
  Scene scene_;
};

}  // namespace

void fuzz_engine(Bytes input) {
  Choices choices(input);
  // The draws follow the order of the fields. An empty input gives 48000, both switches off,
  // profile 0 and no renderer inputs.
  const OruSettings settings = {
      .sample_rate = choices.one_of<uint32_t>({48000, 48000, 48000, 44100, 32000, 96000, 192000}),
      .kv_off = choices.one_in(8),
      .long_block = choices.one_in(2),
      .profile = static_cast<EngineProfile>(choices.below(4)),
      .renderer_inputs = choices.one_of<uint32_t>({0, 1, 4, 10, 16, 32, 48})};
  EngineCaller(choices, settings).run();
}

}  // namespace qel::fuzz
