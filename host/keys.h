// The settings of an endpoint, as other software stores them, and the keys that control the host
// itself. The engine's keys are in host/engine_keys.h, the sound radar's in host/radar_keys.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32.h"

namespace qel {

inline constexpr GUID kOruParameterSet = make_guid("3B7D9E21-46A0-4C58-B2E7-9F14D6C83A05");
inline constexpr GUID kApoControlSet = make_guid("8E21C4B7-5D90-4F13-A6C2-07B9E35D1F48");

enum class ValueType {
  kInteger,   // VT_I4 or VT_UI4.
  kUnsigned,  // VT_UI4 only.
  kBlob,      // VT_BLOB of 32-bit integers; an array in it starts with its length.
};

enum class Store { kEndpoint, kSystemEffects };

// What a trace row prints. The setter does the clamping.
struct Range {
  constexpr bool Contains(int64_t value) const { return value >= min && value <= max; }

  int32_t min = 0;
  int32_t max = 0;
  int32_t tracedAsDefault = 0;
};

inline constexpr Range kSwitch{0, 1};

struct Setting {
  std::wstring_view name;
  PROPERTYKEY key;
  ValueType type = ValueType::kInteger;
  Range range{};
  std::wstring_view layout{};  // Of a blob, for people.
  Store store = Store::kEndpoint;
};

// Non-zero switches the features off.
inline constexpr PROPERTYKEY APOCONTROL_Disable{kApoControlSet, 3200};
// Non-zero copies input to output. Read at every lock.
inline constexpr PROPERTYKEY APOCONTROL_LockForProcess{kApoControlSet, 3201};
// How many objects of the process may run an engine. Read at every lock.
inline constexpr PROPERTYKEY APOCONTROL_MaxInstance{kApoControlSet, 3203};
// Zero switches the features off.
inline constexpr PROPERTYKEY PKEY_QEL2_Enable{make_guid("9C4E17A2-B836-4D05-93A1-6B8D2F7C0B74"), 0};
inline constexpr PROPERTYKEY PKEY_QEL2_FormFactorOverride{
    make_guid("47A2D6E9-0B13-4C8F-A5E0-D29B61F73C86"), 0};

inline constexpr Range kMaxInstanceRange{1, 20, 5};
inline constexpr Range kFormFactorOverrideRange{Speakers, UnknownFormFactor};

inline const Setting kControlSettings[] = {
    {L"enable", PKEY_QEL2_Enable, ValueType::kUnsigned, kSwitch, {}, Store::kSystemEffects},
    {L"disable-sysfx",
     PKEY_AudioEndpoint_Disable_SysFx,
     ValueType::kUnsigned,
     kSwitch,
     {},
     Store::kSystemEffects},
    {L"disable", APOCONTROL_Disable, ValueType::kUnsigned, kSwitch},
    {L"bypass", APOCONTROL_LockForProcess, ValueType::kUnsigned, kSwitch},
    {L"max-instances", APOCONTROL_MaxInstance, ValueType::kUnsigned, kMaxInstanceRange},
    {L"form-factor-override", PKEY_QEL2_FormFactorOverride, ValueType::kUnsigned,
     kFormFactorOverrideRange},
};

}  // namespace qel
