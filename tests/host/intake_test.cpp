// From the endpoint's keys to the engine's setters.
#include "tests/host/host_fixture.h"
#include "tests/host/spy_engine.h"

namespace qel::test {
namespace {

const std::string kRule =
    "+----------------------------------------+-------+-------+------------+-------";
// The mix matrix row ends in a list or in NULL instead of one number, so row cannot build it and
// the tests append the rest.
const std::string kMatrixRow = "| output-mode:mix_matrix                 |     0 | 16384 | ";
// Twelve coefficients for two output channels, used when no stored matrix fits. With height
// enabled, four more follow.
const std::string kDownmix = "16384 0 0 16384 11583 11583 8192 8192 16384 0 0 16384";

// The engine's keys share one GUID and differ only in the pid, so a pid is enough to name one in
// the tests.
PROPERTYKEY engine_key(DWORD pid) {
  return {make_guid("3B7D9E21-46A0-4C58-B2E7-9F14D6C83A05"), pid};
}

// Builds one line of the traced table. The name is padded to 38 characters, which the longest one,
// kv-surround-compressor-steering-enable, fills exactly. The caller says whether the value is the
// default, as nothing here compares it.
std::string row(const std::string& name, int min, int max, bool is_default, int value) {
  char text[128];
  std::snprintf(text, sizeof text, "| %-38s | %5d | %5d | %10s | %d", name.c_str(), min, max,
                is_default ? "DEFAULT" : "SET", value);
  return text;
}

// Removes the entry and exit lines of the traced method, so that what remains is the table alone,
// in order.
Lines table_of(const TraceLog& log) {
  Lines rows = log.after("CQELAPO::UpdatePropertyKeys_ORUv251: ");
  std::erase_if(rows, [](const std::string& line) { return line == "Enter" || line == "Leave"; });
  return rows;
}

// One stored key with everything it should cause: the setter call as the spy records it, and the
// table rows, which are empty for keys that trace none.
struct KeyCase {
  DWORD pid;
  StoredValue value;
  std::string call;
  Lines rows;
};

// The setter is named after the key.
KeyCase integer(DWORD pid, const std::string& name, int min, int max, int usual) {
  // Only the angle keys end in "-set", and their setters lack it:
  // virtualizer-front-speaker-angle-set calls virtualizer_front_speaker_angle. For other names
  // rfind finds nothing, and substr then keeps the whole name.
  std::string setter = name.substr(0, name.rfind("-set"));
  std::replace(setter.begin(), setter.end(), '-', '_');
  return {pid, usual, setter + " " + std::to_string(usual), {row(name, min, max, true, usual)}};
}

// The integers become the bytes of a binary value. Most blobs add no table row, hence the empty
// default.
KeyCase blob(DWORD pid, const std::vector<int32_t>& integers, std::string call, Lines rows = {}) {
  return {pid, blob_of(integers), std::move(call), std::move(rows)};
}

// In the order of a full read.
std::vector<KeyCase> every_key() {
  // In the band blobs the first integer is the number of bands, and each list after it starts with
  // its own length. In tqa-bands 1,2,50,60,1,3 the single band uses only the first of two
  // frequencies, giving [50] [3]. A list of length 0 reaches the setter as null, as eight of the
  // audio optimizer's ten do. The cutoff frequency of the bass extraction has its row written out
  // because its columns have other widths than row produces. Key 47 holds a plain integer here, so
  // it supplies no matrix.
  return {
      integer(19, "audio-optimizer-enable", 0, 1, 0),
      blob(48, {1, 1, 50, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9},
           "audio_optimizer_bands 1 [50] [7] null null null null null null null null [9]"),
      integer(14, "bass-enhancer-enable", 0, 1, 0),
      integer(15, "bass-enhancer-boost", 0, 384, 192),
      integer(17, "bass-enhancer-width", 2, 64, 16),
      integer(16, "bass-enhancer-cutoff-frequency", 20, 2000, 200),
      integer(50, "bass-extraction-enable", 0, 1, 0),
      {51,
       200,
       "bass_extraction_cutoff_frequency 200",
       {"| bass-extraction-cutoff-frequency       |  45 |    200 |    DEFAULT | 200"}},
      integer(1, "calibration-boost", 0, 192, 0),
      integer(39, "dialog-enhancer-enable", 0, 1, 0),
      integer(38, "dialog-enhancer-amount", 0, 16, 0),
      integer(37, "dialog-enhancer-ducking", 0, 16, 0),
      integer(20, "graphic-equalizer-enable", 0, 1, 0),
      blob(21, {2, 2, 50, 60, 2, 1, -1}, "graphic_equalizer_bands 2 [50 60] [1 -1]"),
      integer(52, "height-filter-mode", 0, 2, 0),
      integer(9, "tqa-enable", 0, 1, 0),
      integer(12, "tqa-amount", 0, 16, 7),
      blob(13, {1, 2, 50, 60, 1, 3}, "tqa_bands 1 [50] [3]"),
      integer(33, "kv-dialog-enhancer-steering-enable", 0, 1, 0),
      integer(32, "kv-lq-leveler-steering-enable", 0, 1, 0),
      integer(31, "kv-tqa-steering-enable", 0, 1, 0),
      integer(34, "kv-surround-compressor-steering-enable", 0, 1, 0),
      integer(49, "kv-virtualizer-steering-enable", 0, 1, 0),
      {47,
       0,
       "output_mode 1 0 null",
       {row("output-mode:processing_mode", 0, 11, true, 1),
        row("output-mode:num_output_channels", 0, 10, true, 0), kMatrixRow + "NULL"}},
      integer(53, "process-optimizer-enable", 0, 1, 0),
      blob(54, {1, 1, 50, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
           "process_optimizer_bands 1 [50] [0 1 2 3 4 5 6 7 8 9]"),
      integer(4, "postgain", -2080, 480, 0),
      integer(3, "pregain", -2080, 480, 0),
      integer(23, "regulator-enable", 0, 1, 1),
      integer(24, "regulator-speaker-dist-enable", 0, 1, 0),
      integer(27, "regulator-overdrive", 0, 192, 0),
      integer(25, "regulator-relaxation-amount", 0, 144, 96),
      integer(26, "regulator-timbre-preservation", 0, 16, 16),
      blob(22, {1, 1, 50, 1, -32, 1, -16, 1, 1}, "regulator_tuning 1 [50] [-32] [-16] [1]"),
      integer(35, "surround-decoder-enable", 0, 1, 1),
      integer(36, "surround-boost", 0, 96, 96),
      integer(0, "system-gain", -2080, 480, 0),
      integer(41, "virtual-bass-mode", 0, 3, 0),
      blob(46, {94, 470}, "virtual_bass_mix_freqs 94 470",
           {row("virtual-bass-mix-freqs:low_freq", 0, 375, true, 94),
            row("virtual-bass-mix-freqs:high_freq", 281, 938, false, 470)}),
      integer(43, "virtual-bass-overall-gain", -480, 0, 0),
      integer(44, "virtual-bass-slope-gain", -3, 0, 0),
      blob(42, {36, 160}, "virtual_bass_src_freqs 36 160",
           {row("virtual-bass-src-freqs:low_freq", 30, 90, false, 36),
            row("virtual-bass-src-freqs:high_freq", 90, 270, true, 160)}),
      blob(45, {4, 3, -1, -2, -3}, "virtual_bass_subgains 3 [-1 -2 -3]"),
      integer(56, "virtualizer-front-speaker-angle-set", 1, 30, 5),
      integer(57, "virtualizer-height-speaker-angle-set", 1, 30, 5),
      integer(58, "virtualizer-surround-speaker-angle-set", 1, 30, 5),
      integer(2, "volmax-boost", 0, 192, 144),
      integer(10, "volume-leveler-enable", 0, 1, 0),
      integer(11, "volume-leveler-amount", 0, 10, 7),
      integer(7, "volume-leveler-in-target", -640, 0, -320),
      integer(6, "volume-leveler-out-target", -640, 0, -320),
      integer(8, "volume-modeler-enable", 0, 1, 0),
      integer(5, "volume-modeler-calibration", -320, 320, 0),
  };
}

// Unlike HostTest, this fixture creates its objects through the DllGetClassObject linked into the
// test, so that the calls to the engine land in the spy's record.
class Intake : public LeakCheckedTest {
 protected:
  // Drops whatever was recorded before, so that a test compares only its own calls.
  Intake() { take_engine_calls(); }

  // Leaves out what the first lock called.
  Stream start(const StreamFormat& format = {}) {
    // The engine is set up during the lock, so its calls can be taken only after that; they stay
    // available in first_calls.
    Stream stream = locked(create_apo(DllGetClassObject), endpoint, format);
    first_calls = take_engine_calls();
    return stream;
  }

  // Makes one change and returns the calls recorded since the last take. A test that changes a key
  // by other means must take those calls first, or they would show up here.
  template <class Change = std::string_view>
  Lines calls_after(const Change& change) {
    endpoint.change(change);
    return take_engine_calls();
  }

  Endpoint endpoint;
  Lines first_calls;
};

// The stored keys must arrive in one fixed order, so the expected calls and rows are gathered
// while storing them and compared as whole lists. The second half changes each key to the value it
// already has: its setter still runs, and only its own rows are traced, without the header.
TEST_F(Intake, EveryKeyReachesItsSetterAtTheFirstLockAndWhenItChanges) {
  // These two calls come before any key is read: the engine starts at the stream's rate and gets a
  // plain output mode.
  Lines calls = {"init 44100 0 0 1 1", "output_mode 1 2 null"};
  Lines table = {
      kRule, "| NAME                                   |   MIN |   MAX | IS DEFAULT | VALUE ",
      kRule, "| Bundle Version                         |     x |     x |          x | spy"};
  for (const KeyCase& key : every_key()) {
    endpoint.set({engine_key(key.pid), key.value});
    calls.push_back(key.call);
    table.insert(table.end(), key.rows.begin(), key.rows.end());
  }
  table.push_back(kRule);

  TraceLog log;
  const Stream stream = start({.rate = 44100});
  EXPECT_EQ(first_calls, calls);
  EXPECT_EQ(table_of(log), table);

  for (const KeyCase& key : every_key()) {
    // The log runs on through the whole test, so it is emptied to leave just the rows of the next
    // change.
    log.lines.clear();
    EXPECT_EQ(calls_after(Assignment{engine_key(key.pid), key.value}), Lines{key.call});
    EXPECT_EQ(table_of(log), key.rows);
  }
}

// The range in the table is only shown, not enforced. An unsigned 0xFFFFFFFE is passed on as the
// signed -2, although the row names 0 to 10.
TEST_F(Intake, IntegersAreHandedOnUnclampedAndOtherValuesNotAtAll) {
  const Stream stream = start();
  TraceLog log;
  EXPECT_EQ(calls_after(Assignment{engine_key(11), 0xFFFFFFFEu}),
            Lines{"volume_leveler_amount -2"});
  // Wrong kinds of value for an integer key, a removed value, integers for two blob keys, a pid
  // that no setter answers to, and a known pid under another GUID.
  const Assignment ignored[] = {{engine_key(11), L"7"},   {engine_key(11), blob_of({7})},
                                {engine_key(11), {}},     {engine_key(13), 1},
                                {engine_key(42), 1},      {engine_key(18), 1},
                                {{kApoControlSet, 11}, 1}};
  for (const Assignment& change : ignored) EXPECT_EQ(calls_after(change), Lines{});
  // A single row proves that the ignored changes were not traced either.
  EXPECT_EQ(table_of(log),
            Lines{"| volume-leveler-amount                  |     0 |    10 |        SET | -2"});
}

// Every length from 0 to one byte short of the whole is tried, including those that end inside an
// integer. None may reach the setter, since it would read past the end.
TEST_F(Intake, ABlobThatIsCutShortAnywhereIsSkipped) {
  const Stream stream = start();
  for (const KeyCase& key : every_key()) {
    // Integer keys give null here, which ends the inner loop before it starts.
    const auto* whole = std::get_if<std::vector<BYTE>>(&key.value);
    for (size_t size = 0; whole && size < whole->size(); ++size) {
      const std::vector<BYTE> cut(whole->data(), whole->data() + size);
      EXPECT_EQ(calls_after(Assignment{engine_key(key.pid), cut}), Lines{})
          << key.pid << " " << size;
    }
  }
}

// A setter reads as many entries as the band count tells it to, so each list must be long enough
// for that count. The lists here are whole but wrong: negative lengths, two bands with one
// frequency or one gain, or nine values where the process optimizer takes ten for each band. The
// length 1073741825 times 4 bytes would wrap to 4 in 32 bits, so a size worked out that way would
// look small enough.
TEST_F(Intake, ABlobThatWouldMakeItsSetterOverrunIsSkipped) {
  const Stream stream = start();
  for (const char* change :
       {"tqa-bands=-1,1,50,1,3", "tqa-bands=1,-1,50,1,3", "tqa-bands=1,1,50,2147483647,3",
        "tqa-bands=1,1,50,1073741825,3", "tqa-bands=2,1,50,2,3,4", "tqa-bands=2,2,50,60,1,3",
        "graphic-equalizer-bands=1,1,50,0", "regulator-tuning=1,1,50,1,0,1,0,0",
        "process-optimizer-bands=1,1,50,9,0,0,0,0,0,0,0,0,0", "virtual-bass-subgains=3,2,0,0",
        "virtual-bass-subgains=-1,3,0,0,0", "audio-optimizer-bands=1,0,0,0,0,0,0,0,0,0,0,0",
        "audio-optimizer-bands=2,2,50,60,1,7,0,0,0,0,0,0,0,0,0"}) {
    EXPECT_EQ(calls_after(change), Lines{}) << change;
  }
  // No bands at all is consistent, so the call goes through with null lists.
  EXPECT_EQ(calls_after("process-optimizer-bands=0,0,0"),
            Lines{"process_optimizer_bands 0 null null"});
}

// One, six or eight output channels fix the mode on their own. For two, form factors 3 and 5 give
// mode 8, or 9 with height, and the others tried give 10 or 11. An override replaces the form
// factor unless it is 0. A stored matrix is used only if it names the actual output channels and
// holds enough numbers: mode 8 takes the first 4 of 5, while mode 10 needs 12, so 8 are too few
// and the built-in one is used.
TEST_F(Intake, TheOutputModeFollowsChannelsFormFactorAndMatrix) {
  const struct {
    uint32_t channels;
    uint32_t form_factor;
    std::vector<const char*> settings;
    std::string mode;
  } cases[] = {
      {1, 3, {}, "0 0 null"},
      {6, 3, {}, "3 0 null"},
      {8, 1, {}, "5 0 null"},
      {2, 3, {}, "8 0 null"},
      {2, 5, {"virtualizer-height-enable=4"}, "9 0 null"},
      {2, 6, {}, "10 2 [" + kDownmix + "]"},
      {2, 1, {"virtualizer-height-enable=1"}, "11 2 [" + kDownmix + " 16384 0 0 16384]"},
      {2, 1, {"form-factor-override=3"}, "8 0 null"},
      {2, 3, {"form-factor-override=0"}, "8 0 null"},
      {2, 3, {"output-mode=2,5,1,2,3,4,5"}, "8 2 [1 2 3 4]"},
      {2, 3, {"output-mode=1,4,1,2,3,4"}, "8 0 null"},
      {2, 3, {"output-mode=2,4,1,2,3"}, "8 0 null"},
      {2, 1, {"output-mode=2,8,1,2,3,4,5,6,7,8"}, "10 2 [" + kDownmix + "]"},
  };
  for (const auto& one : cases) {
    Endpoint device(one.form_factor);
    device.set("virtualizer-enable=1");
    for (const char* setting : one.settings) device.set(setting);
    // The format lists the rate, the input channels and then the output channels, so the row
    // varies the output side only.
    const Stream stream = locked(create_apo(DllGetClassObject), device, {48000, 2, one.channels});
    // The rows store nothing outside the output mode, so its call is the last one of the lock.
    EXPECT_EQ(take_engine_calls().back(), "output_mode " + one.mode) << &one - cases;
  }
}

// Changing one key of the group makes the object read the others again and trace all three rows,
// even those whose values came from elsewhere.
TEST_F(Intake, EachKeyOfTheOutputModeGroupRunsAllOfIt) {
  const Stream stream = start();
  TraceLog log;
  endpoint.change("virtualizer-enable=1");
  EXPECT_EQ(
      table_of(log),
      (Lines{row("output-mode:processing_mode", 0, 11, false, 10),
             row("output-mode:num_output_channels", 0, 10, false, 2),
             kMatrixRow + "16384; 0; 0; 16384; 11583; 11583; 8192; 8192; 16384; 0; 0; 16384"}));
  // The first change was made directly on the endpoint, so its calls are still waiting and would
  // spoil the next comparison.
  take_engine_calls();
  // The override does not trigger the group by itself. It is picked up by the next key that does:
  // with 5 stored, enabling height gives mode 9 and not 11.
  EXPECT_EQ(calls_after("form-factor-override=5"), Lines{});
  EXPECT_EQ(calls_after("virtualizer-height-enable=1"), Lines{"output_mode 9 0 null"});
  EXPECT_EQ(calls_after("output-mode=2,4,4,3,2,1"), Lines{"output_mode 9 2 [4 3 2 1]"});
  // Removing the stored matrix calls nothing, so the setter keeps what it was last given.
  EXPECT_EQ(calls_after(Assignment{engine_key(47), {}}), Lines{});
}

// Another rate or input channel count leaves the mode alone. When the output channels change while
// the object is enabled, the plain mode is set first and the chosen one follows. When it is
// disabled, the plain mode is all that is set.
TEST_F(Intake, ALaterLockChoosesTheModeAgainOnlyForOtherOutputChannels) {
  endpoint.set("form-factor-override=3");
  endpoint.set("virtualizer-enable=1");
  Stream stream = start({48000, 2, 6});
  const auto relock = [&stream](const StreamFormat& format) {
    // Clears the calls of the preceding step, such as those of disable=1, so that only the new
    // lock is seen.
    take_engine_calls();
    stream.unlock();
    stream.lock(format);
    return take_engine_calls();
  };
  EXPECT_EQ(relock({96000, 8, 6}), Lines{});
  EXPECT_EQ(relock({48000, 2, 2}), (Lines{"output_mode 1 2 null", "output_mode 8 0 null"}));
  endpoint.change("disable=1");
  EXPECT_EQ(relock({48000, 2, 8}), Lines{"output_mode 5 8 null"});
  EXPECT_EQ(relock({48000, 2, 2}), Lines{"output_mode 1 2 null"});
}

// Switching off sends this fixed list, whatever the features were set to. Switching back on reads
// the stored keys again, so only tqa-enable, the one key stored by then, and the output mode are
// called.
TEST_F(Intake, EachEnableKeySwitchesTheFeaturesOffAndBackOn) {
  const Lines off = {"audio_optimizer_enable 0",
                     "bass_enhancer_enable 0",
                     "dialog_enhancer_enable 0",
                     "graphic_equalizer_enable 0",
                     "tqa_enable 0",
                     "kv_tqa_steering_enable 0",
                     "kv_lq_leveler_steering_enable 0",
                     "kv_dialog_enhancer_steering_enable 0",
                     "kv_surround_compressor_steering_enable 0",
                     "output_mode 1 2 null",
                     "regulator_enable 0",
                     "surround_decoder_enable 0",
                     "volume_leveler_enable 0",
                     "volume_modeler_enable 0"};
  // The first key switches off with 0 and the other two with 1. They lie in two different stores.
  const Assignment switches[] = {
      {{make_guid("9C4E17A2-B836-4D05-93A1-6B8D2F7C0B74"), 0}, 0u, Store::kSystemEffects},
      {{make_guid("1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E"), 5}, 1u, Store::kSystemEffects},
      {{make_guid("8E21C4B7-5D90-4F13-A6C2-07B9E35D1F48"), 3200}, 1u, Store::kEndpoint}};
  for (const Assignment& disable : switches) {
    endpoint.set(disable);
    take_engine_calls();
    const Stream stream = start();
    // Skips the init and the plain output mode with which a first lock begins.
    EXPECT_EQ(Lines(first_calls.begin() + 2, first_calls.end()), off);
    // The object is off already, so hearing the same switch again must not repeat the list.
    EXPECT_EQ(calls_after(disable), Lines{});
    // While off, a change to a single feature still reaches its setter. It also stays stored,
    // which is why it returns when the object is switched on below.
    EXPECT_EQ(calls_after("tqa-enable=1"), Lines{"tqa_enable 1"});

    // As a signed integer the same value has no say.
    const Assignment mistyped{disable.key, static_cast<int32_t>(std::get<uint32_t>(disable.value)),
                              disable.store};
    EXPECT_EQ(calls_after(mistyped), (Lines{"tqa_enable 1", "output_mode 1 0 null"}));
    EXPECT_EQ(calls_after(disable), off);
    // Leaves this switch without effect, so that the next round tests its own key alone.
    endpoint.set(mistyped);
  }
}

// Before the first lock there is no engine, so a changed key calls nothing. The inner block ends
// the stream's life, and only then may the engine be closed.
TEST_F(Intake, TheEngineLivesFromTheFirstLockToTheRelease) {
  {
    Stream stream = initialised(create_apo(DllGetClassObject), endpoint);
    EXPECT_EQ(calls_after("pregain=16"), Lines{});
    stream.lock({192000, 6, 2, 1024});
    take_engine_calls();
    stream.process(1024);
    EXPECT_EQ(take_engine_calls(), Lines{});
    // A block for which the engine names another channel count is not processed.
    stream.process(1);
    // The one-frame block gets as far as prepare, with 1 frame and the 6 input channels, and
    // nothing is recorded after it.
    EXPECT_EQ(take_engine_calls(), Lines{"prepare 1 6"});
  }
  EXPECT_EQ(take_engine_calls(), Lines{"close"});
}

}  // namespace
}  // namespace qel::test
