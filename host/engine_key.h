// The kinds of row in the table of engine keys: how a stored value reaches its setter.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "engine/oru.h"
#include "host/keys.h"

namespace qel {

struct IntegerSetter {
  void (*set)(OruInstance*, int32_t);
};

// A blob of two frequencies.
struct PairSetter {
  void (*set)(OruInstance*, int32_t low, int32_t high);
  Range low;
  Range high;
};

// A count and the arrays that follow it in a blob. An empty array is null.
struct ListValue {
  static constexpr uint32_t kMostArrays = 11;

  const uint32_t* Unsigned(size_t index) const {
    return reinterpret_cast<const uint32_t*>(arrays[index]);
  }

  uint32_t count = 0;
  std::array<const int32_t*, kMostArrays> arrays{};
};

// Says how much the setter reads: `count` values of the first array, and `rows` times as many of
// each further one.
struct ListSetter {
  constexpr bool IsLongEnough(uint32_t array, size_t length, size_t count) const {
    if (array == 0) return length >= count;
    return length >= count * rows || (furtherArraysMayBeEmpty && length == 0);
  }

  void (*set)(OruInstance*, const ListValue&);
  uint32_t arrays;
  uint32_t rows = 1;
  bool furtherArraysMayBeEmpty = false;
  int32_t highestCount = INT32_MAX;  // A higher count is lowered to this.
};

// One of the keys that choose the output mode together. A full read runs the group once, where its
// leading key stands.
struct OutputModeGroup {
  bool leads = false;
};

struct EngineKey {
  Setting setting;
  std::variant<IntegerSetter, PairSetter, ListSetter, OutputModeGroup> setter;
};

constexpr PROPERTYKEY OruKey(DWORD pid) { return {kOruParameterSet, pid}; }

constexpr EngineKey IntegerKey(DWORD pid, std::wstring_view name, decltype(IntegerSetter::set) set,
                               Range range) {
  return {{name, OruKey(pid), ValueType::kInteger, range}, IntegerSetter{set}};
}

constexpr EngineKey BlobKey(DWORD pid, std::wstring_view name, std::wstring_view layout,
                            decltype(EngineKey::setter) setter) {
  return {{name, OruKey(pid), ValueType::kBlob, {}, layout}, setter};
}

template <auto kSet>
void SetBands(OruInstance* engine, const ListValue& list) {
  kSet(engine, list.count, list.Unsigned(0), list.arrays[1]);
}

inline void SetAudioOptimizerBands(OruInstance* engine, const ListValue& list) {
  oru_set_audio_optimizer_bands(engine, list.count, list.Unsigned(0), &list.arrays[1]);
}

inline void SetRegulatorTuning(OruInstance* engine, const ListValue& list) {
  oru_set_regulator_tuning(engine, list.count, list.Unsigned(0), list.arrays[1], list.arrays[2],
                           list.Unsigned(3));
}

inline void SetVirtualBassSubgains(OruInstance* engine, const ListValue& list) {
  oru_set_virtual_bass_subgains(engine, list.count, list.arrays[0]);
}

}  // namespace qel
