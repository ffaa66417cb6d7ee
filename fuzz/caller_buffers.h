// What a caller hands to the engine, each in a heap block of exactly its size, so that
// AddressSanitizer sees any step beyond it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/oru.h"

namespace qel::fuzz {

// Memory at any alignment that holds rubbish: NaN, when read as floats.
class Rubbish {
 public:
  Rubbish(size_t size, size_t offset) : bytes_(offset + size), offset_(offset) {}

  // Spoils whatever the memory held.
  void* renew();

 private:
  std::vector<uint8_t> bytes_;
  size_t offset_;
};

struct SampleLayout {
  SampleFormat format = SampleFormat::kFloat32;
  bool planar = false;
};

// It starts as rubbish.
class SampleBuffer {
 public:
  SampleBuffer(SampleLayout layout, uint32_t channels, size_t frames);

  BufferDescriptor descriptor() const;
  // The samples in the order of the memory. Those of a format that the engine does not write read
  // as zero.
  std::vector<float> read() const;
  void write(std::span<const float> interleaved);

 private:
  SampleLayout layout_;
  size_t frames_;
  std::vector<uint8_t> bytes_;
  std::vector<void*> starts_;
};

// Input for oru_prepare_alt.
class BandBuffer {
 public:
  BandBuffer(uint32_t channels, uint32_t slots, uint32_t bands);

  const FrameBuffer& frame() const { return frame_; }
  std::span<float> values() { return values_; }

 private:
  std::vector<float> values_;
  std::vector<Complex*> slots_;
  std::vector<Complex**> channels_;
  FrameBuffer frame_;
};

}  // namespace qel::fuzz
