// The command line of qel-render.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/audio_engine/assignment.h"

namespace qel::render {

struct TimedAssignment {
  double seconds;
  audio_engine::Assignment assignment;
};

struct Options {
  enum class Action { kRender, kList, kHelp };

  Action action = Action::kRender;
  std::string input;
  std::string output;
  std::vector<audio_engine::Assignment> settings;
  std::vector<TimedAssignment> changes;  // In order of time.
  std::optional<uint32_t> channels;
  uint32_t form_factor = Speakers;
  std::optional<uint32_t> period;
  bool trace = false;
  bool radar = false;
};

// Without the program's name. Throws std::invalid_argument with a line for the user.
Options parse_options(std::span<char* const> arguments);

void print_help();
void print_settings();

}  // namespace qel::render
