// The classifier's time base, and the history in which each extractor keeps its last periods.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace qel {

inline constexpr uint32_t kKvPeriodSlots = 16;    // 21 ms at 48000 Hz.
inline constexpr uint32_t kKvWindowPeriods = 32;  // What a decision looks back on.
inline constexpr uint32_t kKvHopPeriods = 5;      // From one decision to the next.
inline constexpr uint32_t kKvHopSlots = kKvHopPeriods * kKvPeriodSlots;

// Selects the band groups, the filters and the models.
enum KvRateIndex : uint32_t { kKv48000, kKv44100, kKv32000, kKvRateCount };

constexpr KvRateIndex kv_rate_index(uint32_t sample_rate) {
  if (sample_rate == 32000) return kKv32000;
  return sample_rate == 44100 ? kKv44100 : kKv48000;
}

template <typename T>
using KvPerRate = std::array<T, kKvRateCount>;

// Counts slots. The first decision is due in slot 81, and another in every 80th.
class KvClock {
 public:
  constexpr void tick() { slot_ = slot_ <= kKvHopSlots ? slot_ + 1 : 2; }

  constexpr bool period_ends() const { return slot_ % kKvPeriodSlots == 0; }
  constexpr bool window_ends() const { return slot_ == kKvHopSlots; }
  constexpr bool decision_due() const { return slot_ == kKvHopSlots + 1; }

 private:
  uint32_t slot_ = 0;
};

// One value for each period of the window.
using KvSeries = std::array<float, kKvWindowPeriods>;

// A ring of the window's rows, zero at first. It is stored by column, as the statistics read it.
template <uint32_t kColumns>
class KvHistory {
 public:
  using Row = std::array<float, kColumns>;

  void push(const Row& row) {
    for (uint32_t c = 0; c < kColumns; ++c) columns_[c][next_] = row[c];
    next_ = (next_ + 1) % kKvWindowPeriods;
  }

  // In the order of storage.
  const KvSeries& column(uint32_t c) const { return columns_[c]; }
  uint32_t newest() const { return (next_ + kKvWindowPeriods - 1) % kKvWindowPeriods; }

  KvSeries oldest_first(const KvSeries& stored) const {
    KvSeries ordered;
    std::rotate_copy(stored.begin(), stored.begin() + next_, stored.end(), ordered.begin());
    return ordered;
  }

 private:
  std::array<KvSeries, kColumns> columns_{};
  uint32_t next_ = kKvWindowPeriods - kKvHopPeriods;
};

}  // namespace qel
