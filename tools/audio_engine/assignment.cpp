/*
 * Turns the text NAME=VALUE into a property key, a typed value and the store it goes to. The name
 * is looked up in the table of all settings, and the type found there decides how the value is
 * read. Whatever does not parse ends in an exception whose message names the setting or repeats
 * the text.
 */
#include "tools/audio_engine/assignment.h"

#include <stdexcept>

#include "host/all_settings.h"
#include "host/logging/format.h"

namespace qel::audio_engine {
namespace {

template <class Number>
Number parse_or_throw(std::string_view text, const std::string& name, const char* expected) {
  if (const std::optional<Number> number = parse_number<Number>(text)) return *number;
  throw std::invalid_argument(name + " takes " + expected + ", not '" + std::string(text) + "'");
}

StoredValue parse_value(std::string_view text, ValueType type, const std::string& name) {
  if (type == ValueType::kInteger) return parse_or_throw<int32_t>(text, name, "a 32-bit integer");
  if (type == ValueType::kUnsigned)
    return parse_or_throw<uint32_t>(text, name, "an unsigned 32-bit integer");
  std::vector<int32_t> integers;
  // "3,-4" gives "3" at 0 and "-4" at 2, then stops at 5. With <= an empty text or a trailing
  // comma still yields an empty item, which is refused.
  for (size_t first = 0; first <= text.size();) {
    const std::string_view item = text.substr(first, text.find(',', first) - first);
    integers.push_back(parse_or_throw<int32_t>(item, name, "comma-separated integers"));
    first += item.size() + 1;
  }
  return blob_of(integers);
}

}  // namespace

Assignment parse_assignment(std::string_view text) {
  const size_t equals = text.find('=');
  // Without an equals sign this is the whole text, which the message then quotes.
  const std::string name(text.substr(0, equals));
  if (equals == text.npos) throw std::invalid_argument("expected NAME=VALUE, not '" + name + "'");

  const std::wstring wide_name = NarrowToWide(name);
  for (const Setting& setting : AllSettings()) {
    if (setting.name != wide_name) continue;
    return {setting.key, parse_value(text.substr(equals + 1), setting.type, name), setting.store};
  }
  throw std::invalid_argument("no setting is named '" + name + "' (--list shows the names)");
}

}  // namespace qel::audio_engine
