// Carves objects out of memory that the caller owns. A layout is described once, by a function that
// takes an Arena; run by `measure` it gives the size, and run by `place` it builds the objects:
//
//   Delay* carve(Arena& arena, uint32_t channels) {
//     auto* delay = arena.create<Delay>();  // Null while measuring.
//     auto* history = arena.array<float>(channels * kSlots, kSimdAlign);
//     if (delay) delay->history = history;
//     return delay;
//   }
//
// A measured size includes the slack for every alignment, so the memory may lie at any address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#ifdef QEL_GUARDED_ARENA
#include <sanitizer/asan_interface.h>
#endif

namespace qel {

class Arena {
 public:
  template <typename Carve, typename... Args>
  static size_t measure(Carve carve, Args&&... args) {
    Arena arena(nullptr);
    carve(arena, args...);
    return arena.used_;
  }

  template <typename Carve, typename... Args>
  static auto place(void* memory, Carve carve, Args&&... args) {
    Arena arena(memory);
    return carve(arena, args...);
  }

  // For layouts that are one record and nothing else.
  template <typename T>
  static constexpr size_t size_of() {
    return sizeof(T) + alignof(T) - 1 + kGuardBytes;
  }
  template <typename T>
  static T* place_record(void* memory) {
    return Arena(memory).create<T>();
  }

  // One value-initialised object. Nothing is ever destroyed.
  template <typename T>
  T* create() {
    return array<T>(1);
  }

  // `count` value-initialised objects: numbers start at zero.
  template <typename T>
  T* array(size_t count, size_t alignment = alignof(T)) {
    T* items = scratch<T>(count, alignment);
    for (size_t i = 0; items != nullptr && i < count; ++i) new (items + i) T();
    return items;
  }

  // Room for `count` objects that keeps whatever the memory held.
  template <typename T>
  T* scratch(size_t count, size_t alignment = alignof(T)) {
    static_assert(std::is_trivially_destructible_v<T>);
    return static_cast<T*>(
        take(count * sizeof(T), alignment));  // NOLINT(bugprone-sizeof-expression)
  }

  // Memory for an object that carves itself, sized by its own query.
  void* bytes(size_t size) { return take(size, 1); }

 private:
#ifdef QEL_GUARDED_ARENA
  // The fuzzers' build poisons a gap behind each piece, so that AddressSanitizer also catches an
  // overrun that stays inside the one big block.
  static constexpr size_t kGuardBytes = 32;
  static void guard(std::byte* piece, size_t size) {
    ASAN_UNPOISON_MEMORY_REGION(piece, size);
    ASAN_POISON_MEMORY_REGION(piece + size, kGuardBytes);
  }
#else
  static constexpr size_t kGuardBytes = 0;
  static void guard(std::byte*, size_t) {}
#endif

  explicit Arena(void* memory) : base_(static_cast<std::byte*>(memory)) {}

  void* take(size_t size, size_t alignment) {
    if (base_ == nullptr) {
      used_ += alignment - 1 + size + kGuardBytes;
      return nullptr;
    }
    used_ += -reinterpret_cast<uintptr_t>(base_ + used_) & (alignment - 1);
    std::byte* piece = base_ + used_;
    used_ += size + kGuardBytes;
    guard(piece, size);
    return piece;
  }

  std::byte* base_;
  size_t used_ = 0;
};

}  // namespace qel
