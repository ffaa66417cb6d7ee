// The speaker virtualizer makes loudspeakers that stand close together sound like a wide layout.
// For each left/right pair it cancels what every speaker sends to the far ear, and puts in its
// place what a speaker at the pair's nominal angle would send: 30 degrees for the fronts, 90 for
// the surrounds and the heights. What both channels have in common passes unfiltered, so voices
// stay in the middle and keep their timbre.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/frame.h"
#include "engine/core/parameter.h"
#include "engine/core/rate_config.h"

namespace qel {

inline constexpr uint32_t kMinSpeakerDegrees = 1;
inline constexpr uint32_t kMaxSpeakerDegrees = 30;
inline constexpr uint32_t kDefaultSpeakerDegrees = 5;

// Where the speakers of each pair really stand, in degrees off centre.
struct SpeakerAngleParams {
  Parameter<uint32_t> front{kDefaultSpeakerDegrees};
  Parameter<uint32_t> surround{kDefaultSpeakerDegrees};
  Parameter<uint32_t> height{kDefaultSpeakerDegrees};
  bool dirty = false;
};

// Each tells whether the engine must commit. A negative angle counts as the widest.
bool speaker_angles_set_front(SpeakerAngleParams& params, int32_t degrees);
bool speaker_angles_set_surround(SpeakerAngleParams& params, int32_t degrees);
bool speaker_angles_set_height(SpeakerAngleParams& params, int32_t degrees);
void speaker_angles_commit(SpeakerAngleParams& params);

struct SpeakerVirtualizer;

size_t speaker_virtualizer_query_mem();
SpeakerVirtualizer* speaker_virtualizer_create(void* memory);
// Forgets the programme so far. The next block builds the filters again.
void speaker_virtualizer_reset(SpeakerVirtualizer& virtualizer);

// One block of 6 channels, or of 8 whose last two are heights. `steering` moves the pairs from
// where they stand (0, which changes nothing) out to their nominal angles (1).
void speaker_virtualizer_process(SpeakerVirtualizer& virtualizer, const RateConfig& rate,
                                 const SpeakerAngleParams& angles, float steering,
                                 const FrameBuffer& frame);

}  // namespace qel
