// Settings as people write them: NAME=VALUE.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

#include "tools/audio_engine/property_store.h"

namespace qel::audio_engine {

struct Assignment {
  PROPERTYKEY key;
  StoredValue value;
  Store store = Store::kEndpoint;
};

// A blob is its integers, comma-separated. Values are not checked against their ranges: the
// component clamps them. Throws std::invalid_argument with a line for the user.
Assignment parse_assignment(std::string_view text);

// Nothing unless all of the text is a number that fits.
template <class Number>
std::optional<Number> parse_number(std::string_view text) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace qel::audio_engine
