#pragma once

#include <string>

#include "platform/win32.h"

namespace qel {

// In braces and upper case, as the registry has it.
inline std::wstring guid_text(const GUID& guid) {
  constexpr int kCapacity = 39;
  wchar_t text[kCapacity];
  StringFromGUID2(guid, text, kCapacity);
  return text;
}

}  // namespace qel
