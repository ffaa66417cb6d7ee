// How a setting travels from its setter to the real-time thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace qel {

// Stores `value` and tells whether that changed anything.
template <typename T>
constexpr bool store_if_changed(T& stored, const T& value) {
  if (stored == value) return false;
  stored = value;
  return true;
}

// Notes a change in a record's dirty flag, and passes `changed` on.
constexpr bool mark_dirty(bool& dirty, bool changed) {
  dirty |= changed;
  return changed;
}

// Setters write `pending` under the engine lock. The commit copies it, under the same lock and on
// the real-time thread, into `committed`, which is all that processing reads.
template <typename T>
struct Parameter {
  T pending{};
  T committed{};

  constexpr Parameter() = default;
  constexpr explicit Parameter(const T& initial) : pending(initial), committed(initial) {}

  // Both tell whether the value changed.
  constexpr bool set(const T& value) { return store_if_changed(pending, value); }
  constexpr bool commit() { return store_if_changed(committed, pending); }
};

// Stores `values`, each clamped to low..high, at the start of `stored`, and tells whether any of
// them changed. With `force` they all count as changed.
template <typename T>
constexpr bool set_if_changed(std::span<const T> values, bool force, T low, T high, T* stored) {
  bool changed = false;
  for (const T value : values) {
    changed |= store_if_changed(*stored++, std::clamp(value, low, high)) || force;
  }
  return changed;
}

inline constexpr auto& set_if_changed_unsigned = set_if_changed<uint32_t>;

}  // namespace qel
