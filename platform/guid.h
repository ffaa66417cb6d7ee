// Identifiers, written as they are printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef _WIN32
#include "platform/windows/api.h"
#else
#include "platform/linux/types.h"
#endif

namespace qel {

// From the form "6E2A40C7-3B15-4D82-A9F0-51C7D3E8B246", in either case.
constexpr GUID make_guid(std::string_view text) {
  const auto hex = [text](size_t first, size_t digits) {
    uint32_t value = 0;
    for (const char digit : text.substr(first, digits)) {
      value = value * 16 + (digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10);
    }
    return value;
  };
  GUID guid{hex(0, 8), static_cast<uint16_t>(hex(9, 4)), static_cast<uint16_t>(hex(14, 4)), {}};
  for (size_t i = 0; i < 8; ++i)
    guid.Data4[i] = static_cast<uint8_t>(hex((i < 2 ? 19 : 20) + 2 * i, 2));
  return guid;
}

// The identifier of a COM interface. An interface of our own specialises it.
#ifdef _WIN32
template <class Interface>
inline constexpr IID kIid = __uuidof(Interface);
#else
template <class Interface>
inline constexpr IID kIid = Interface::kUndeclaredIdentifier;
#endif

}  // namespace qel
