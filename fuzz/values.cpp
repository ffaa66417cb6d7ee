/*
 * Draws values for settings. For a blob, draw_blob() finds the key's row, lets the kind of setter
 * decide the layout and collects a head and arrays, which words() flattens into one list. damage()
 * breaks that layout either before or after the flattening. Nearly all numbers come from
 * draw_integer(), which favours the ends of a range and sometimes leaves it.
 */
#include "fuzz/values.h"

#include "host/engine_keys.h"

namespace qel::fuzz {
namespace {

using audio_engine::StoredValue;

constexpr Range kGainRanges[] = {{-480, 480}, {-2080, 0}, {-576, 576}, {-192, 0}, kSwitch};

// Plain integers, and then arrays that each start with their length.
struct Blob {
  Integers head;
  std::vector<Integers> arrays{};

  // A head of {2} with the arrays {5, 6} and {} becomes 2, 2, 5, 6, 0.
  Integers words() const {
    Integers all = head;
    for (const Integers& array : arrays) {
      all.push_back(static_cast<int32_t>(array.size()));
      all.insert(all.end(), array.begin(), array.end());
    }
    return all;
  }
};

Blob draw_blob(Choices& choices, const PROPERTYKEY& key, uint32_t output_channels) {
  // The key must be in the table, since the search has no other end.
  const EngineKey* row = kEngineKeys;
  while (row->setting.key != key) ++row;
  if (const auto* pair = std::get_if<PairSetter>(&row->setter))
    return {{draw_integer(choices, pair->low), draw_integer(choices, pair->high)}};
  if (const auto* setter = std::get_if<ListSetter>(&row->setter)) {
    const List list = draw_list(choices, *setter);
    return {{static_cast<int32_t>(list.count)}, list.arrays};
  }
  // Any other setter takes a matrix: the column count, then whole rows. Two output channels and a
  // factor of 6 give 2, 12 and twelve gains.
  return {{static_cast<int32_t>(output_channels)},
          {draw_matrix(choices, output_channels * choices.one_of({0, 1, 2, 6, 8}))}};
}

// An array of the wrong length in a blob that is well formed, a wrong word, or a wrong size.
StoredValue damage(Choices& choices, Blob blob) {
  const uint32_t kind = choices.below(3);
  if (kind == 0 && !blob.arrays.empty()) {
    Integers& array = blob.arrays[choices.below(blob.arrays.size())];
    // The new length is 0 to two more than the old. words() writes it in front of the array, so
    // the blob itself still parses.
    array.resize(choices.below(array.size() + 3));
  }
  Integers words = blob.words();
  if (kind == 1) {
    const int32_t word = draw_integer(choices, {-1, 21});
    words[choices.below(words.size())] = word;
  }
  auto bytes = std::get<std::vector<BYTE>>(audio_engine::blob_of(words));
  // The cut can fall inside an integer, and a longer blob ends in up to seven zero bytes.
  if (kind == 2) bytes.resize(choices.below(bytes.size() + 8));
  return bytes;
}

}  // namespace

// Half of the draws lie anywhere in the range and three eighths at an end, the maximum twice as
// often as the minimum. The rest are arbitrary bits or edge cases: for 0 to 10 these include -1
// and 11. Callers must cope with results outside the range.
int32_t draw_integer(Choices& choices, Range range) {
  if (!choices.one_in(2)) return choices.between(range.min, range.max);
  if (!choices.one_in(4)) return choices.one_of({range.max, range.min, range.max});
  if (choices.one_in(2)) return static_cast<int32_t>(choices.bits());
  return choices.one_of({range.min - 1, range.max + 1, -1, INT32_MIN, INT32_MAX});
}

// Two values in a pattern: as jagged as any list, from few bytes.
Integers draw_integers(Choices& choices, size_t count, Range range) {
  const int32_t values[] = {draw_integer(choices, range), draw_integer(choices, range)};
  const uint32_t pattern = choices.bits();
  Integers integers(count);
  // Bit i of the pattern picks the value, and the pattern repeats after 31 entries, which keeps
  // the shift below the width of the word.
  for (size_t i = 0; i < count; ++i) integers[i] = values[pattern >> i % 31 & 1];
  return integers;
}

Integers draw_frequencies(Choices& choices, size_t count) {
  Integers hz(count);
  const int32_t widest_step = choices.one_of({1000, 100, 2, 10000});
  int32_t next = choices.one_of({20, 21, 100, 1000, 19900, 0});
  for (int32_t& frequency : hz) {
    frequency = next;
    // At least 1 is added, so the list rises strictly: a widest step of 2 gives steps of 1 or 2,
    // and 1000 gives 1 to 997.
    next += 1 + choices.between(0, 255) * widest_step / 256;
  }
  // A stray value may break the rising order.
  if (count > 0 && choices.one_in(8)) {
    const int32_t stray = draw_integer(choices, {20, 20000});
    hz[choices.below(static_cast<uint32_t>(count))] = stray;
  }
  return hz;
}

Integers draw_matrix(Choices& choices, size_t entries) {
  return draw_integers(choices, entries, {0, 16384});
}

List draw_list(Choices& choices, const ListSetter& setter) {
  List list = {choices.below(23), {}};
  // With several arrays the first holds `count` frequencies, and each later one `count` times
  // `rows` values. A lone array holds values.
  const bool has_frequencies = setter.arrays > 1;
  if (has_frequencies) list.arrays.push_back(draw_frequencies(choices, list.count));
  while (list.arrays.size() < setter.arrays) {
    const Range range = choices.among(kGainRanges);
    list.arrays.push_back(draw_integers(choices, list.count * setter.rows, range));
  }
  if (choices.one_in(8)) list.arrays[choices.below(setter.arrays)].clear();
  return list;
}

StoredValue draw_value(Choices& choices, const Setting& setting, uint32_t output_channels) {
  if (setting.type == ValueType::kBlob)
    return audio_engine::blob_of(draw_blob(choices, setting.key, output_channels).words());
  const int32_t value = draw_integer(choices, setting.range);
  // A signed setting also arrives as unsigned one time in four, with the same bits: -1 becomes
  // 4294967295.
  if (setting.type == ValueType::kUnsigned || choices.one_in(4))
    return static_cast<uint32_t>(value);
  return value;
}

StoredValue draw_damaged_value(Choices& choices, const Setting& setting, uint32_t output_channels) {
  if (setting.type == ValueType::kBlob && !choices.one_in(4))
    return damage(choices, draw_blob(choices, setting.key, output_channels));
  std::vector<BYTE> bytes(choices.below(40));
  for (BYTE& byte : bytes) byte = static_cast<BYTE>(choices.below(256));
  // All five candidates are built before one is picked, so each call uses up the choices for all
  // of them.
  return choices.one_of<StoredValue>({std::monostate(), bytes, choices.bits(),
                                      static_cast<int32_t>(choices.bits()),
                                      std::wstring(bytes.begin(), bytes.end())});
}

}  // namespace qel::fuzz
