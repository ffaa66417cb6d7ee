#pragma once

#include "engine/oru.h"
#include "tests/support/memory.h"
#include "tests/support/signals.h"

namespace qel::test {

// Describes `audio` from sample `start` on.
class PlanarView : public BufferDescriptor {
 public:
  explicit PlanarView(const Audio& audio, size_t start = 0);
  PlanarView(const PlanarView&) = delete;

 private:
  std::vector<void*> pointers_;
};

// An engine in memory of its own. It converts to the handle, so setters take it as it is.
class EngineRig {
 public:
  explicit EngineRig(const OruSettings& settings = {}, size_t memory_offset = 8,
                     uint8_t memory_fill = 0xFF);
  ~EngineRig() { oru_close(instance_); }

  operator OruInstance*() const { return instance_; }
  void* scratch() { return scratch_.get(); }

  uint32_t block_length() const { return block_length_; }
  size_t delay() const { return oru_get_tail_frames(settings_.sample_rate, settings_.long_block); }
  // The whole blocks that come closest to a duration, in samples.
  size_t samples(double seconds) const;

  void set_mode(ProcessingMode mode) { oru_set_output_mode(instance_, mode, 0, nullptr); }

  // Processes the whole blocks of `input`, one per call. The test fails if a call is refused.
  Audio process(const Audio& input, const OruCallOptions& options = {});
  const ProcessResult& last_result() const { return last_result_; }

 private:
  OruSettings settings_;
  CallerMemory memory_;
  CallerMemory scratch_;
  OruInstance* instance_;
  uint32_t block_length_;
  ProcessResult last_result_{};
};

}  // namespace qel::test
