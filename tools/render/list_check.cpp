/*
 * Rejects an assignment whose integers do not have the layout that its key expects. The kind of
 * setter in the key table picks the rule: a walk over counted arrays, a fixed pair, or a length
 * that must match. Values that are not bytes, and keys absent from the table, pass unchecked.
 */
#include "tools/render/list_check.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

#include "host/engine_keys.h"
#include "host/logging/format.h"

namespace qel::render {
namespace {

using Integers = std::span<const int32_t>;

// Without their functions, so that the tool links nothing of the engine.
constexpr auto kKeys = [] {
  auto keys = std::to_array(kEngineKeys);
  for (EngineKey& key : keys) {
    std::visit(
        [](auto& setter) {
          if constexpr (requires { setter.set; }) setter.set = nullptr;
        },
        key.setter);
  }
  return keys;
}();

// Expects a count, then each array behind its own length, with nothing left over. For two arrays,
// 2 2 5 6 2 7 8 reads as count 2, then 5 6, then 7 8. The caller guarantees that the first element
// exists.
bool is_whole_list(Integers rest, const ListSetter& setter) {
  if (rest.front() < 0) return false;
  const size_t count = std::min(rest.front(), setter.highestCount);
  rest = rest.subspan(1);
  for (uint32_t array = 0; array < setter.arrays; ++array) {
    // The length itself is still in `rest`, so it must stay below the size.
    if (rest.empty() || rest.front() < 0 || rest.front() >= std::ssize(rest)) return false;
    const size_t length = rest.front();
    if (!setter.IsLongEnough(array, length, count)) return false;
    rest = rest.subspan(1 + length);
  }
  return rest.empty();
}

bool follows_layout(Integers values, const EngineKey& key) {
  if (values.size() < 2) return false;
  if (const auto* list = std::get_if<ListSetter>(&key.setter)) return is_whole_list(values, *list);
  if (std::holds_alternative<PairSetter>(key.setter)) return values.size() == 2;
  // Eight integers need a 6 here.
  return values[1] == std::ssize(values) - 2;  // The channels and the matrix of an output mode.
}

}  // namespace

void check_list(const audio_engine::Assignment& assignment) {
  const auto* bytes = std::get_if<std::vector<BYTE>>(&assignment.value);
  if (!bytes) return;
  std::vector<int32_t> values(bytes->size() / sizeof(int32_t));
  std::memcpy(values.data(), bytes->data(), values.size() * sizeof(int32_t));

  for (const EngineKey& key : kKeys) {
    if (key.setting.key != assignment.key || follows_layout(values, key)) continue;
    throw std::invalid_argument(WideToNarrow(
        FormatString(L"%s takes %s (--list says more)", key.setting.name, key.setting.layout)));
  }
}

}  // namespace qel::render
