/*
 * Converts short runs of samples between the caller's formats and the engine's floats, one channel
 * at a time, and compares the results exactly. The cases cover scaling, rounding, saturation,
 * values that are not finite, and formats that cannot be converted.
 */
#include "engine/core/buffers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qel::test {
namespace {

using enum SampleFormat;
using Floats = std::vector<float>;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

template <typename T>
Floats read(SampleFormat format, std::vector<T> samples) {
  // Starting from NaN, which equals nothing, makes any sample the conversion fails to write break
  // the comparison.
  Floats result(samples.size(), kNan);
  void* from = samples.data();
  float* to = result.data();
  input_convert({1, static_cast<uint32_t>(samples.size()), &to}, {1, 1, format, &from});
  return result;
}

template <typename T>
std::vector<T> write(SampleFormat format, Floats samples) {
  // The 42 shows whether anything was written: a format that is input only must leave it in place.
  std::vector<T> result(samples.size(), 42);
  float* from = samples.data();
  void* to = result.data();
  output_convert({1, static_cast<uint32_t>(samples.size()), &from}, {1, 1, format, &to});
  return result;
}

TEST(Buffers, EachFormatHasItsSize) {
  const uint32_t bytes[] = {0, 1, 0, 4, 2, 4, 4, 4, 8, 0};
  for (uint32_t code = 0; code < std::size(bytes); ++code)
    EXPECT_EQ(sample_format_bytes(SampleFormat{code}), bytes[code]) << code;
  EXPECT_EQ(sample_format_bytes(SampleFormat{0x80000007}), 0u);
}

TEST(Buffers, InputIsScaledAndGuarded) {
  EXPECT_EQ(read<int16_t>(kInt16, {-32768, 16384}), (Floats{-1, 0.5f}));
  EXPECT_EQ(read<int32_t>(kInt32, {INT32_MIN, 1 << 29}), (Floats{-1, 0.25f}));
  EXPECT_EQ(read<int32_t>(kInt32InputOnly, {1 << 30}), (Floats{0.5f}));
  EXPECT_EQ(read<double>(kFloat64, {0.1, -1e300, kNan}), (Floats{0.1f, -1024, 0}));
  for (const SampleFormat format : {kFloat32, kRaw32}) {
    // NaN and both infinities become 0, and huge finite values stop at 1024. A value such as -3.7
    // passes unchanged, since float input may exceed full scale.
    EXPECT_EQ(read<float>(format, {kNan, -kInfinity, 1e38f, -3.7f, 1e-20f, kInfinity}),
              (Floats{0, 0, 1024, -3.7f, 1e-20f, 0}));
  }
  // Formats that cannot be read give silence rather than leaving the destination as it was.
  EXPECT_EQ(read<int8_t>(kInt8, {1, 2}), (Floats{0, 0}));
  EXPECT_EQ(read<int8_t>(SampleFormat{99}, {1}), (Floats{0}));
}

TEST(Buffers, OutputRoundsToEvenAndSaturates) {
  // Full scale is 32768, so 1 saturates at 32767 while -1 fits exactly. The tie at 2.5 goes to the
  // even 2.
  EXPECT_EQ(write<int16_t>(kInt16, {1, -1, 0.5f, 2.5f / 32768, 1e20f, -1e20f}),
            (std::vector<int16_t>{32767, -32768, 16384, 2, 32767, -32768}));
  EXPECT_EQ(write<int32_t>(kInt32, {1, -1, -7, 0.25f}),
            (std::vector<int32_t>{INT32_MAX, INT32_MIN, INT32_MIN, 1 << 29}));
  EXPECT_EQ(write<double>(kFloat64, {0.25f}), (std::vector<double>{0.25}));
  EXPECT_EQ(write<int32_t>(kInt32InputOnly, {0.25f}), (std::vector<int32_t>{42}));
}

}  // namespace
}  // namespace qel::test
