#pragma once

#include <array>
#include <cstdint>

namespace qel {

enum class KvClass : uint32_t {
  kNone = 0,    // Before the first decision.
  kSpeech = 1,  // Also over a background.
  kMusic = 2,
  kUnscored = 4,  // The features showed a level that no sound can have.
  kNoise = 5,     // Steady noise, hum and near-silence.
  kEffects = 6,   // Sound effects and ambience.
};

struct KvVerdict {
  float confidence = 0.0f;  // 0..1
  float score = 0.0f;       // The model's sum, within -1..1.
};

struct KvDecision {
  KvClass best = KvClass::kNone;
  std::array<KvVerdict, 7> classes{};  // By class id.
  // Whether speech or music has effects under it, as in a film or a game.
  KvVerdict secondary;
  bool is_new = false;  // Only in the slot of the decision.

  KvVerdict& operator[](KvClass id) { return classes[static_cast<uint32_t>(id)]; }
  const KvVerdict& operator[](KvClass id) const { return classes[static_cast<uint32_t>(id)]; }

  bool is_speech_or_music() const { return best == KvClass::kSpeech || best == KvClass::kMusic; }
};

}  // namespace qel
