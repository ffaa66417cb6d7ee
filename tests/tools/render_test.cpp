// qel-render, run as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/command.h"
#include "tests/support/measures.h"
#include "tools/render/sound_file.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// Writes sound files into a temporary folder, runs qel-render on them through a shell, and judges
// the file it leaves and the text it prints. Sound goes in and comes back as one vector per
// channel, and is interleaved only at the file. googletest builds a new fixture for every test, so
// no test sees the files of another, and the count of files in the folder can be checked.
class Render : public testing::Test {
 protected:
  void write(const std::string& name, const Audio& audio, uint32_t rate = 48000) const {
    render::SoundWriter writer(folder_.path() / name, rate, audio.size());
    writer.write(interleave(audio));
    writer.finish();
  }

  Audio read(const std::string& name) const {
    render::SoundReader reader(folder_.path() / name);
    std::vector<float> samples(reader.frames() * reader.channels());
    reader.read(samples);
    return deinterleave(samples, reader.channels());
  }

  // Goes to libsndfile directly to get Opus in an Ogg file. The length is counted in frames, so it
  // is that of one channel, and there must be at least one. The handle closes the file on return,
  // which completes it before the tool reads it.
  void write_opus(const std::string& name, const Audio& audio) const {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = static_cast<int>(audio.size());
    info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    const render::SoundFileHandle file(sf_open((folder_.path() / name).c_str(), SFM_WRITE, &info),
                                       sf_close);
    sf_writef_float(file.get(), interleave(audio).data(), std::ssize(audio[0]));
  }

  // Both output streams together.
  CommandResult run(const std::string& arguments, const std::string& before = "") const {
    // The redirection stands last, so it applies to the last command of the line if the arguments
    // contain a pipe or a semicolon. Text in `before` runs in the same shell, ahead of the tool.
    return folder_.run(before + " '" QEL_RENDER "' " + arguments + " 2>&1");
  }

  // Counts the folder's direct entries, so a partial file left behind by a failed run would show.
  ptrdiff_t file_count() const { return std::distance(fs::directory_iterator(folder_.path()), {}); }

 private:
  const CommandFolder folder_{"qel-render-test"};
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != text.npos;
}

TEST_F(Render, WritesTheDelayAndTheWholeTail) {
  Audio input = diffuse_noise(2, 20000, -26);
  write("in.wav", input);
  const CommandResult result = run("in.wav out.wav");
  ASSERT_EQ(result.status, 0) << result.output;
  // 20000 frames / 48000 Hz = 0.417 s, printed as 0.42.
  EXPECT_TRUE(contains(result.output, "2 channels at 48000 Hz, 0.42 s")) << result.output;
  EXPECT_TRUE(contains(result.output, "level -26.0 dBFS")) << result.output;

  const Audio output = read("out.wav");
  ASSERT_EQ(output[1].size(), 20000u + 3 * 480);
  // Pads the input with zeros to the output's length, so that the tail is compared with silence.
  input[1].resize(output[1].size());
  EXPECT_LT(fit_delayed(input[1], output[1], 1280).residue_db, -50.0);

  // In place, and with another period.
  ASSERT_EQ(run("in.wav in.wav --period 1440").status, 0);
  // The comparison is exact: neither the period nor writing over its own input may change a
  // sample.
  EXPECT_TRUE(read("in.wav") == output);
}

TEST_F(Render, PrintsTheRadarsResultsAtTheListenersPace) {
  write("in.wav", solo(6, 4, pink_noise(48000, -15)));
  const auto results = [this](const std::string& options) {
    // The closing `true` takes the 2>&1 that run() appends. Without it that would follow
    // 2>/dev/null on the tool's own command and bring the error stream back into the counted
    // lines.
    const std::string output = run("in.wav out.wav 2>/dev/null " + options + "; true").output;
    // The last line must have its peak, 32767, at 2280 and zeros beside it. Empty output passes
    // here because two of the calls below expect no results; the count tells the cases apart.
    EXPECT_TRUE(output.empty() || output.ends_with("|2040,0|2280,32767|2520,0|2760,0\n")) << output;
    return std::count(output.begin(), output.end(), '\n');
  };
  // The first is due after 30 ms, and the tail makes the stream 1.04 s long.
  EXPECT_EQ(results("--radar"), 21);
  // Four a second from 0.03 s on: 0.03, 0.28, 0.53, 0.78 and 1.03 s make five.
  EXPECT_EQ(results("--radar --set sound-radar-refresh-rate=4"), 5);
  // At one result every 50 ms, those from 0.03 to 0.48 s come before the change: ten.
  EXPECT_EQ(results("--radar --at 0.5:sound-radar-enable=0"), 10);
  // An explicit 0 wins over --radar, even though --radar comes later on the line.
  EXPECT_EQ(results("--set sound-radar-enable=0 --radar"), 0);
  // Enabling the radar prints nothing by itself; the printing needs --radar.
  EXPECT_EQ(results("--set sound-radar-enable=1"), 0);
}

TEST_F(Render, SettingsActFromTheStartAndChangesFromTheirTime) {
  write("in.wav", {sine(48000, 1000, 48000, 0.25)});
  // The change at 0.7 s is given before the one at 0.4 s, so they must act by time and not by
  // their order on the line.
  ASSERT_EQ(
      run("in.wav out.wav --set system-gain=-96 --at 0.7:system-gain=0 --at 0.4:system-gain=-192")
          .status,
      0);
  const Signal output = read("out.wav")[0];
  // A gain of -96 gives -6 dB, so a step is 1/16 dB. The windows of 0.1 s start at 0.3, 0.6 and
  // 0.9 s: the first two end where the next change is due, and the last two leave 0.2 s for the
  // change before them to settle.
  for (const auto& [first, gain_db] : {std::pair{14400, -6.0}, {28800, -12.0}, {43200, 0.0}}) {
    EXPECT_NEAR(tone_db(Samples(output).subspan(first, 4800), 1000, 48000), to_db(0.25) + gain_db,
                0.2);
  }
}

TEST_F(Render, OptionsReachTheObjectAndItsTraceComesBack) {
  write("in.wav", diffuse_noise(6, 500, -26));
  // A list in brackets carries its own length: tqa-bands is 2 bands, then 2 frequencies (100,
  // 8000), then 2 gains (48, -48).
  const CommandResult result =
      run("in.wav out.wav --channels 2 --form-factor 3 --set virtualizer-enable=1 --set "
          "virtual-bass-src-freqs=40,100 --set tqa-bands=2,2,100,8000,2,48,-48 --set "
          "output-mode=2,4,0,16384,16384,0 --trace");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(read("out.wav").size(), 2u);
  EXPECT_TRUE(
      contains(result.output, "processing_mode            |     0 |    11 |        SET | 8\n"));
  EXPECT_TRUE(
      contains(result.output, "src-freqs:high_freq       |    90 |   270 |        SET | 100\n"));
}

TEST_F(Render, TheChannelsOfAnOggFileReachTheirSpeakers) {
  // Each speaker is told by a tone of its own.
  enum Hz { kLfe = 100, kL = 200, kR = 300, kC = 400, kLb = 500, kRb = 600, kLs = 700, kRs = 800 };
  // The order of the speakers in the output. A file of six channels uses the first six entries;
  // with eight, the sides are stored before the backs but played after them.
  const std::vector<int> played = {kL, kR, kC, kLfe, kLb, kRb, kLs, kRs};
  const std::vector<int> files[] = {{kL, kC, kR, kLb, kRb, kLfe},
                                    {kL, kC, kR, kLs, kRs, kLb, kRb, kLfe}};
  for (const std::vector<int>& stored : files) {
    Audio input;
    for (const int hz : stored) input.push_back(sine(9600, hz, 48000, 0.25));
    write_opus("in.ogg", input);
    ASSERT_EQ(run("in.ogg out.wav --set bypass=1").status, 0);
    const Audio output = read("out.wav");
    for (size_t c = 0; c < stored.size(); ++c) {
      // The window skips the first 50 ms and holds whole cycles of every tone, from 10 at 100 Hz
      // to 80 at 800 Hz. The 2 dB leave room for the loss in Opus.
      EXPECT_NEAR(tone_db(Samples(output[c]).subspan(2400, 4800), played[c], 48000), to_db(0.25), 2)
          << c << " of " << stored.size();
    }
  }
}

TEST_F(Render, AFailureGivesOneLineAndLeavesTheOutputAlone) {
  const Audio old = diffuse_noise(1, 100, -20);
  write("out.wav", old);
  write("in.wav", diffuse_noise(2, 48000, -20));
  write("slow.wav", old, 22050);
  const struct {
    const char* arguments;
    const char* message;
    // Shell text to run first. One case limits the size of files and ignores SIGXFSZ, so that a
    // write beyond the limit returns an error instead of killing the tool, which can then print
    // its message.
    const char* before = "";
  } cases[] = {
      {"absent.wav out.wav", "cannot read absent.wav"},
      {"in.wav absent/out.wav", "cannot write absent/out.wav"},
      {"in.wav out.wav", "cannot write out.wav", "trap '' XFSZ; ulimit -f 100;"},
      {"slow.wav out.wav", "22050 Hz is not supported; the object suggests 1 channel at 48000 Hz"},
      {"in.wav out.wav --channels 4",
       "output of 4 channels at 48000 Hz is not supported; the object suggests 2"},
      {"in.wav out.wav --set loudness=1", "no setting is named 'loudness'"},
      {"in.wav out.wav --set pregain", "expected NAME=VALUE"},
      {"in.wav out.wav --set pregain=1.5", "pregain takes"},
      {"in.wav out.wav --set pregain=2147483648", "pregain takes"},
      {"in.wav out.wav --set bypass=-1", "bypass takes"},
      {"in.wav out.wav --set tqa-bands=1,2,", "tqa-bands takes"},
      {"in.wav out.wav --set tqa-bands=2,100,8000,48,-48", "takes n, [n frequencies], [n gains]"},
      {"in.wav out.wav --at 0:process-optimizer-bands=1,1,100,1,48", "[10 rows of n gains]"},
      {"in.wav out.wav --set output-mode=2,16384,0,0,16384", "output-mode takes"},
      {"in.wav out.wav --set virtual-bass-src-freqs=40", "virtual-bass-src-freqs takes"},
      {"in.wav out.wav --at nan:pregain=1", "--at takes"},
      {"in.wav out.wav --period 0", "--period takes"},
      {"in.wav out.wav --period", "--period needs a value"},
      {"in.wav out.wav --loud", "unknown option --loud"},
      {"in.wav", "expected the files IN and OUT"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.arguments);
    const CommandResult result = run(one.arguments, one.before);
    EXPECT_GT(result.status, 0);
    EXPECT_TRUE(contains(result.output, one.message)) << result.output;
    // Counted over both streams, so a failure may not print anything besides its message.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
    // Equality with the samples in memory also needs a file format that stores floats without
    // loss.
    EXPECT_TRUE(read("out.wav") == old);
    // The three files written above: no temporary file remains, and no new output.
    EXPECT_EQ(file_count(), 3);
  }
}

TEST_F(Render, ListsTheSettingsWithTheirRanges) {
  // Squeezing the spaces makes the test independent of the column widths. The status would be that
  // of tr, so the text alone is checked.
  const CommandResult result = run("--list | tr -s ' '");
  for (const char* line :
       {"\nsystem-gain -2080..480\n", "\nmax-instances 1..20\n", "\ntqa-bands n, "}) {
    EXPECT_TRUE(contains(result.output, line)) << line;
  }
}

}  // namespace
}  // namespace qel::test
