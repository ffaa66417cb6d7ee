/*
 * Mixes the channels down to one, sums each bin's power over the slots of a period, and at its end
 * turns the sums into amplitudes with a common exponent. The smallest headroom among the slots
 * sets that exponent. Until a period ends, the band frame keeps the values of the one before.
 */
#include "modules/spatial/classifier/front_end.h"

#include <algorithm>
#include <cmath>

namespace qel {
namespace {

// Bins are raised by this shift before they are squared. Powers then neither vanish nor overflow
// from -500 dB to +180 dB, and no bin needs an exponent of its own.
constexpr int kPowerShift = 34;

constexpr float kCentreGain = 0.3535f;

// Adds the powers of downmix(bin) * 2^shift, and returns the headroom of the downmix.
template <typename Downmix>
int accumulate(PerBin<float>& power, int shift, Downmix downmix) {
  const Vec4 scale = pow2(kPowerShift + shift);
  const auto add_group = [&](uint32_t bin) {
    const Complex4 mix = downmix(bin);
    (Vec4::load(&power[bin]) + norm(mix * scale)).store(&power[bin]);
    return max(abs(mix.re), abs(mix.im));
  };
  // With 77 bins the loop covers 0 to 75 and the last call loads and stores 76 to 79. The arrays
  // need room for those three extra lanes, but the lanes must not affect the headroom.
  static_assert(kBins % kLanes == 1, "only the first lane of the last group is a bin");
  Vec4 peak = 0.0f;
  for (uint32_t bin = 0; bin < kBins - 1; bin += kLanes) peak = max(peak, add_group(bin));
  return headroom_of(std::max(largest_lane(peak), add_group(kBins - 1).first()));
}

// Each shift pairs with the channel count in finish_period's exponent: mono gives -4 - 1 and
// stereo -3 - 2, both -5, so equal left and right channels read like the same signal in mono. With
// a centre it is -2 - 2, which doubles the weights to 0.25 and 0.707.
int accumulate_slot(PerBin<float>& power, const FrameBuffer& frame, uint32_t slot) {
  // Without channels no power is added, and the greatest shift leaves the running minimum as it
  // was.
  if (frame.channels == 0) return kMaxShift;
  const Complex* left = frame.slot(kLeft, slot);
  if (frame.channels == 1) {
    return accumulate(power, -4, [=](uint32_t bin) { return load4(left + bin); });
  }
  const Complex* right = frame.slot(kRight, slot);
  const auto sum = [=](uint32_t bin) { return load4(left + bin) + load4(right + bin); };
  if (frame.channels == 2) {
    return accumulate(power, -3, [=](uint32_t bin) { return sum(bin) * Vec4(0.5f); });
  }
  const Complex* centre = frame.slot(kCentre, slot);
  const auto front = [=](uint32_t bin) {
    return sum(bin) * Vec4(0.125f) + load4(centre + bin) * Vec4(kCentreGain);
  };
  return accumulate(power, -2, front) - 1;
}

void finish_period(KvFrontEnd& front, uint32_t channels, KvBandFrame& bands) {
  // The headroom cancels in true_scale. In stereo with a headroom of 5 and the default settings,
  // amplitudes are 2^(5 - 3) = 4 times the downmix, the exponent is 2 + 5 - 3 - 3 = 1, and
  // true_scale halves them to twice the downmix.
  const float scale = pow2(front.headroom - kPowerShift);
  for (uint32_t bin = 0; bin < kBins; ++bin) {
    bands.amplitudes[bin] = std::sqrt(front.power[bin]) * front.gain * scale;
  }
  float total = 0.0f;
  for (const float amplitude : bands.amplitudes) total += amplitude * 0x1p-7f;
  bands.total = total;
  bands.exponent =
      static_cast<int>(std::min(channels, 2u)) + front.headroom - front.exponent_offset - 3;

  // The next period starts from the greatest headroom, since its slots can only lower it.
  front.power.fill(0.0f);
  front.headroom = kMaxShift;
  front.slots_seen = 0;
}

}  // namespace

void kv_front_process(KvFrontEnd& front, const FrameBuffer& frame, uint32_t slot,
                      KvBandFrame& bands) {
  front.headroom = std::min(front.headroom, accumulate_slot(front.power, frame, slot));
  if (++front.slots_seen == kKvPeriodSlots) finish_period(front, frame.channels, bands);
}

}  // namespace qel
