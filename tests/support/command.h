#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qel::test {

struct CommandResult {
  int status;  // -1 if the command did not exit by itself.
  std::string output;
};

// Runs a shell command and gathers its standard output.
inline CommandResult run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string output;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) output += static_cast<char>(c);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace qel::test
