#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

// A folder of the test's own, in which commands run. It goes when the test ends.
class CommandFolder {
 public:
  explicit CommandFolder(const std::string& name)
      : path_(std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~CommandFolder() { std::filesystem::remove_all(path_); }

  CommandFolder(const CommandFolder&) = delete;
  CommandFolder& operator=(const CommandFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  CommandResult run(const std::string& command) const {
    return run_command("cd '" + path_.string() + "'; " + command);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qel::test
