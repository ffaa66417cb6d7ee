// Every setting by name, for the tools that write them.
#pragma once

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "host/engine_keys.h"
#include "host/keys.h"
#include "host/radar_keys.h"

namespace qel {

// Leaves the setters behind at compile time, so that a tool links nothing of the component.
template <class Key, size_t kCount>
consteval std::array<Setting, kCount> SettingsOf(const Key (&keys)[kCount]) {
  std::array<Setting, kCount> settings{};
  for (size_t i = 0; i < kCount; ++i) settings[i] = keys[i].setting;
  return settings;
}

inline std::vector<Setting> AllSettings() {
  std::vector<Setting> all;
  const auto append = [&all](const auto& settings) {
    std::copy(std::begin(settings), std::end(settings), std::back_inserter(all));
  };
  append(SettingsOf(kEngineKeys));
  append(SettingsOf(kRadarKeys));
  append(kControlSettings);
  return all;
}

}  // namespace qel
