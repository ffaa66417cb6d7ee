// The sound radar's settings, in the order in which a full read pushes them.
#pragma once

#include "host/keys.h"
#include "radar/sound_radar.h"

namespace qel {

inline constexpr GUID kSoundRadarSet = make_guid("51F0A8D3-2E68-4C9A-8D14-C3A7E6092B5F");

// Ties a property key to the SoundRadar method that takes its value. The keys share one set GUID
// and are told apart by `pid`, and their values are integers. The constexpr constructor lets the
// table be built at compile time.
struct RadarKey {
  constexpr RadarKey(DWORD pid, std::wstring_view name, void (SoundRadar::*setter)(int32_t),
                     Range range)
      : setting{name, {kSoundRadarSet, pid}, ValueType::kInteger, range}, set(setter) {}

  Setting setting;
  // Not bound to an object: the caller supplies the radar to call it on.
  void (SoundRadar::*set)(int32_t);
};

inline constexpr RadarKey kRadarKeys[] = {
    {1, L"sound-radar-enable", &SoundRadar::SetEnable, kSwitch},
    {10, L"sound-radar-noise-floor", &SoundRadar::SetNoiseFloor, {-2400, -16, -480}},
    {11, L"sound-radar-sensitivity-boost", &SoundRadar::SetSensitivityBoost, {0, 2400, 400}},
    {12, L"sound-radar-smoothing-amount", &SoundRadar::SetSmoothingAmount, {1, 50, 5}},
    {20, L"sound-radar-refresh-rate", &SoundRadar::SetRefreshRate, {2, 100, 20}},
};

}  // namespace qel
