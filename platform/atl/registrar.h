// Runs a registrar script, which describes a tree of registry keys:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {...} = s 'the default value'
//       {
//         val Name = s '%REPLACED%'
//       }
//     }
//   }
//
// Registering creates the keys, and first empties those marked ForceRemove. Unregistering removes
// the keys with all below them, but only looks into those marked NoRemove. Scripts are ASCII; words
// are separated by white space; values are texts.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace ATL {

// The texts that stand for %NAME%, by name.
using Replacements = std::map<std::wstring, std::wstring>;

// A malformed script gives DISP_E_EXCEPTION and changes nothing.
HRESULT RunRegistrarScript(std::string_view script, const Replacements& replacements,
                           bool doRegister);

}  // namespace ATL
