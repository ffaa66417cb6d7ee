// Values for settings: mostly ones that act, often the extremes, now and then nonsense.
#pragma once

#include <vector>

#include "fuzz/choices.h"
#include "host/engine_key.h"
#include "tools/audio_engine/property_store.h"

namespace qel::fuzz {

using Integers = std::vector<int32_t>;

int32_t draw_integer(Choices& choices, Range range);
Integers draw_integers(Choices& choices, size_t count, Range range);
Integers draw_frequencies(Choices& choices, size_t count);
// Q14 gains.
Integers draw_matrix(Choices& choices, size_t entries);

// A count, and arrays that are exactly as long as the setter may read, or empty.
struct List {
  uint32_t count;
  std::vector<Integers> arrays;
};
List draw_list(Choices& choices, const ListSetter& setter);

// A value of the setting's own type and layout, for a stream with `output_channels`.
audio_engine::StoredValue draw_value(Choices& choices, const Setting& setting,
                                     uint32_t output_channels);
// A blob that breaks its layout, or a value of any type.
audio_engine::StoredValue draw_damaged_value(Choices& choices, const Setting& setting,
                                             uint32_t output_channels);

}  // namespace qel::fuzz
