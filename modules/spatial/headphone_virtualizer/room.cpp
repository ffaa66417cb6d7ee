#include "modules/spatial/headphone_virtualizer/room.h"

namespace qel {
namespace {

constexpr float kDiffusion = 0.6f;
constexpr float kLineInputGain = 0.448f;
// The ears hear each line this many slots before its end: the first echo comes after 9 slots.
constexpr uint32_t kTapAdvance = 8;

// Row i is what line i takes from each line. The matrix is orthogonal, so only the line filters
// take energy out of the room.
constexpr std::array<std::array<float, kRoomLines>, kRoomLines> kFeedback = {{
    {-0.15244f, -0.905755f, 0.016285f, -0.395102f},
    {-0.100363f, 0.211055f, 0.882218f, -0.408748f},
    {0.298118f, -0.367428f, 0.467714f, 0.74657f},
    {0.936918f, -0.00785f, -0.051669f, -0.345621f},
}};

// One slot of each line.
template <typename Slot>
using Lines = std::array<Slot*, kRoomLines>;

// The all-pass (g + z^-D) / (1 + g z^-D), with D in slots.
template <uint32_t Delay, uint32_t OutputLength>
void diffuse(SlotRing<SplitSlot, Delay>& inputs, const SlotRing<SplitSlot, OutputLength>& outputs,
             SplitSlot& signal) {
  const SplitSlot& past_output = slot_ring_delayed(outputs, OutputLength - Delay);
  SplitSlot& past_input = slot_ring_next(inputs);
  for (uint32_t g = 0; g < kBinGroups; ++g) {
    const Complex4 input = signal[g];
    signal[g] = kDiffusion * input + past_input[g] - kDiffusion * past_output[g];
    past_input[g] = input;
  }
}

void headphone_virtualizer_short_process(HeadphoneRoom& room, SplitSlot& signal) {
  auto& [first, second, third, last] = room.short_rings;
  diffuse(first, second, signal);
  diffuse(second, third, signal);
  diffuse(third, last, signal);
  slot_ring_push(last, signal);
}

// What enters one line: the input and its share of all lines' ends, through its filter.
inline Complex4 headphone_virtualizer_long_line_filter(
    Complex4 filter, const std::array<float, kRoomLines>& feedback, Complex4 input,
    const std::array<Complex4, kRoomLines>& oldest) {
  Complex4 sum = input;
  for (uint32_t j = 0; j < kRoomLines; ++j) sum += feedback[j] * oldest[j];
  return filter * sum;
}

// Each line's oldest slot is read and then overwritten in place with its newest.
void headphone_virtualizer_long_process(HeadphoneRoom& room, const HeadphoneRoomTables& tables,
                                        const SplitSlot& signal) {
  const auto lines = std::apply(
      [](auto&... rings) { return Lines<SplitSlot>{&slot_ring_next(rings)...}; }, room.long_rings);
  for (uint32_t g = 0; g < kBinGroups; ++g) {
    const Complex4 input = kLineInputGain * signal[g];
    const std::array<Complex4, kRoomLines> oldest = {(*lines[0])[g], (*lines[1])[g], (*lines[2])[g],
                                                     (*lines[3])[g]};
    for (uint32_t i = 0; i < kRoomLines; ++i) {
      (*lines[i])[g] = headphone_virtualizer_long_line_filter(
          load4(&tables.line_filters[i][g * kLanes]), kFeedback[i], input, oldest);
    }
  }
}

// The rings have already advanced past this slot, which makes up one of the places.
Lines<const SplitSlot> headphone_virtualizer_long_taps(const HeadphoneRoom& room) {
  return std::apply(
      [](const auto&... rings) {
        return Lines<const SplitSlot>{&slot_ring_delayed(rings, kTapAdvance - 1)...};
      },
      room.long_rings);
}

void headphone_virtualizer_output_mix(const Lines<const SplitSlot>& taps,
                                      const HeadphoneRoomTables::EarGains& gains, SplitSlot& ear) {
  for (uint32_t g = 0; g < kBinGroups; ++g) {
    Complex4 sum = ear[g];
    for (uint32_t i = 0; i < kRoomLines; ++i) {
      sum += Vec4::load(&gains[i][g * kLanes]) * (*taps[i])[g];
    }
    ear[g] = sum;
  }
}

}  // namespace

void headphone_virtualizer_slot(HeadphoneRoom& room, const HeadphoneRoomTables& tables,
                                SplitSlot& send, EarSlots& ears) {
  headphone_virtualizer_short_process(room, send);
  headphone_virtualizer_long_process(room, tables, send);
  const Lines<const SplitSlot> taps = headphone_virtualizer_long_taps(room);
  headphone_virtualizer_output_mix(taps, tables.left_gains, ears.left);
  headphone_virtualizer_output_mix(taps, tables.right_gains, ears.right);
}

}  // namespace qel
