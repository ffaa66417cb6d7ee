// Sound files, streamed as interleaved floats. Failures throw std::runtime_error with a line for
// the user.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qel::render {

using SoundFileHandle = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// Gives the channels in the order of a WAV file, which is also that of Windows.
class SoundReader {
 public:
  explicit SoundReader(const std::string& path);

  uint32_t rate() const { return info_.samplerate; }
  uint32_t channels() const { return info_.channels; }
  // As the header states it.
  uint64_t frames() const { return info_.frames; }

  // Returns how many frames there were: fewer than fit only at the end.
  uint32_t read(std::span<float> samples);

 private:
  bool refill();

  std::string path_;
  SF_INFO info_{};
  SoundFileHandle file_;
  std::vector<float> buffer_;
  std::span<const float> unread_;
};

// Writes a 32-bit float WAV (RF64 beyond 4 GiB). It takes its name only in finish(): until then
// a file of that name stays as it was, and a failure leaves nothing behind.
class SoundWriter {
 public:
  SoundWriter(const std::string& path, uint32_t rate, uint32_t channels);

  void write(std::span<const float> samples);
  void finish();

 private:
  struct Draft {
    ~Draft();
    std::filesystem::path path;  // Empty if there is nothing to remove.
  };

  void flush();
  [[noreturn]] void fail(const std::string& reason) const;

  std::string name_;
  std::filesystem::path target_;
  Draft draft_;
  SoundFileHandle file_{nullptr, sf_close};
  std::vector<float> buffer_;
};

}  // namespace qel::render
