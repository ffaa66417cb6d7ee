/*
 * Turns the command line into an Options value and prints the two texts that need no sound file.
 * parse_options walks the arguments once: those that begin with a dash go to apply_option, which
 * also takes the option's value off the same span, and the others are gathered as file names. Text
 * becomes numbers and assignments through the audio_engine parsers, and a bad value surfaces as
 * std::invalid_argument, which main turns into the usage exit status. The changes leave here
 * sorted by time, which the playback loop relies on.
 */
#include "tools/render/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/all_settings.h"
#include "host/logging/format.h"
#include "tools/render/list_check.h"

namespace qel::render {
namespace {

using audio_engine::parse_assignment;
using audio_engine::parse_number;

// A raw string, so the backslash and line break in the example reach the user as typed and do not
// join the lines.
constexpr char kHelp[] =
    R"(usage: qel-render IN OUT [--set NAME=VALUE]... [--at SECONDS:NAME=VALUE]...
                  [--channels N] [--form-factor N] [--period FRAMES] [--trace] [--radar]
       qel-render --list | --help

Plays the sound file IN through the Corvane QEL audio processing object, as the Windows audio
engine would, and writes all that comes out, its delay included, to OUT as a 32-bit float WAV.

  --set NAME=VALUE          store a setting before the stream starts
  --at SECONDS:NAME=VALUE   change a setting while it plays
  --channels N              output channels: 1, 2, 6 or 8 (default: as many as IN)
  --form-factor N           the kind of endpoint: 1 speakers (default), 3 headphones, 5 headset
  --period FRAMES           frames for each call (default: 10 ms)
  --trace                   print the object's trace lines on standard error
  --radar                   print each result that the sound radar publishes on standard output:
                            24 pairs of angle (1/16 degree, positive to the left) and level
                            (0..32767). Switches the radar on, unless --set says otherwise
  --list                    print the settings with their ranges

For example, on headphones and at an even loudness:

  qel-render in.flac out.wav --channels 2 --form-factor 3 \
      --set virtualizer-enable=1 --set volume-leveler-enable=1
)";

constexpr char kListLegend[] = R"(
Gains and levels are in 1/16 dB, frequencies in Hz, angles in degrees. A value beyond its range is
clamped. Lists are comma-separated, and each [array] in one is its length followed by its values:
tqa-bands=2,2,100,8000,2,48,-48
)";

// Generous: the object itself judges the channel count.
constexpr uint32_t kMostChannels = 1024;
// 1048576 frames, about 21.8 s at 48000 Hz.
constexpr uint32_t kLongestPeriod = 1 << 20;

// Both bounds are allowed. Text that does not parse and a number out of range end in the same
// message, which names the option and quotes the text.
uint32_t parse_count(const std::string& option, const std::string& text, uint32_t min,
                     uint32_t max) {
  const std::optional<uint32_t> count = parse_number<uint32_t>(text);
  if (count && *count >= min && *count <= max) return *count;
  throw std::invalid_argument(option + " takes a whole number from " + std::to_string(min) +
                              " to " + std::to_string(max) + ", not '" + text + "'");
}

// The list check runs here, so a malformed list stops the program before a file is opened.
audio_engine::Assignment parse_setting(const std::string& text) {
  audio_engine::Assignment setting = parse_assignment(text);
  check_list(setting);
  return setting;
}

TimedAssignment parse_change(const std::string& text) {
  // The first colon splits the text, so a value may hold further colons: "1.5:a=b:c" gives 1.5 and
  // "a=b:c".
  const size_t colon = text.find(':');
  const std::optional<double> seconds = parse_number<double>(text.substr(0, colon));
  // The colon is tested before the text after it is taken: npos + 1 wraps to 0, and the whole text
  // would be parsed as a setting. NaN has to be refused because it would break the ordering of the
  // sort in parse_options, and an infinite time would not come due.
  if (colon == text.npos || !seconds || !std::isfinite(*seconds) || *seconds < 0) {
    throw std::invalid_argument("--at takes SECONDS:NAME=VALUE, not '" + text + "'");
  }
  return {*seconds, parse_setting(text.substr(colon + 1))};
}

// Takes the option's value, if it has one, off the front of `rest`.
void apply_option(const std::string& option, std::span<char* const>& rest, Options& options) {
  // The exchange moves `rest` past the value and hands back the old span, whose front is that
  // value. `rest` is the caller's own span, so parse_options does not see the value again, and a
  // value may begin with a dash.
  const auto value = [&] {
    if (rest.empty()) throw std::invalid_argument(option + " needs a value");
    return std::string(std::exchange(rest, rest.subspan(1)).front());
  };
  if (option == "--set") {
    options.settings.push_back(parse_setting(value()));
  } else if (option == "--at") {
    options.changes.push_back(parse_change(value()));
  } else if (option == "--channels") {
    options.channels = parse_count(option, value(), 1, kMostChannels);
  } else if (option == "--form-factor") {
    // The bounds are the first and last values of Windows' EndpointFormFactor, 0 to 10.
    options.form_factor = parse_count(option, value(), RemoteNetworkDevice, UnknownFormFactor);
  } else if (option == "--period") {
    options.period = parse_count(option, value(), 1, kLongestPeriod);
  } else if (option == "--trace") {
    options.trace = true;
  } else if (option == "--radar") {
    options.radar = true;
    // Goes to the front so that a --set of the same name comes after it and wins, wherever the two
    // stood on the command line.
    options.settings.insert(options.settings.begin(), parse_assignment("sound-radar-enable=1"));
  } else if (option == "--list") {
    options.action = Options::Action::kList;
  } else if (option == "--help" || option == "-h") {
    options.action = Options::Action::kHelp;
  } else {
    throw std::invalid_argument("unknown option " + option + " (--help shows the options)");
  }
}

}  // namespace

Options parse_options(std::span<char* const> arguments) {
  Options options;
  std::vector<std::string> files;
  while (!arguments.empty()) {
    const std::string argument = arguments.front();
    arguments = arguments.subspan(1);
    if (argument.starts_with('-')) {
      apply_option(argument, arguments, options);
    } else {
      files.push_back(argument);
    }
  }
  // Help and the list need no files, so they skip the checks below. With both given, the later one
  // wins, but a faulty option anywhere still throws.
  if (options.action != Options::Action::kRender) return options;

  if (files.size() != 2)
    throw std::invalid_argument("expected the files IN and OUT (--help says more)");
  options.input = files[0];
  options.output = files[1];
  // Stable, so changes given for the same moment keep their order on the command line and the last
  // one given is applied last. Playback stops looking at the first change that is not yet due, and
  // would hold back earlier ones in an unsorted list.
  std::stable_sort(options.changes.begin(), options.changes.end(),
                   [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
  return options;
}

void print_help() { std::fputs(kHelp, stdout); }

void print_settings() {
  std::vector<Setting> settings = AllSettings();
  std::sort(settings.begin(), settings.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const Setting& setting : settings) {
    // A blob has no single range, so its layout stands in that column. Other types show their
    // bounds, as in "0..1".
    const std::wstring values = setting.type == ValueType::kBlob
                                    ? std::wstring(setting.layout)
                                    : FormatString(L"%d..%d", setting.range.min, setting.range.max);
    std::puts(WideToNarrow(FormatString(L"%-39s %s", setting.name, values)).c_str());
  }
  std::fputs(kListLegend, stdout);
}

}  // namespace qel::render
