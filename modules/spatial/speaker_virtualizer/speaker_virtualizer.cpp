/*
 * Keeps one state for each of three channel pairs and runs the pairs in use through
 * speaker_virtualizer_pair. The setters clamp an angle and leave it pending; processing reads only
 * committed values, so a new angle takes effect after speaker_angles_commit. The next block then
 * rebuilds that pair's tables, because its state was built for another angle.
 */
#include "modules/spatial/speaker_virtualizer/speaker_virtualizer.h"

#include <algorithm>
#include <array>

#include "blocks/arena.h"
#include "modules/spatial/speaker_virtualizer/speaker_pair.h"

namespace qel {
namespace {

struct PairRole {
  uint32_t left_channel;
  uint32_t nominal_degrees;
  Parameter<uint32_t> SpeakerAngleParams::*angle;
};

// The order matters: the first two roles run for any channel count, and the third, whose heights
// travel in the back channels' place, only with eight channels.
constexpr std::array<PairRole, 3> kPairRoles = {{
    {kLeft, 30, &SpeakerAngleParams::front},
    {kLeftSurround, 90, &SpeakerAngleParams::surround},
    {kLeftBack, 90, &SpeakerAngleParams::height},
}};

constexpr uint32_t kChannelsWithHeights = 8;

bool set_angle(SpeakerAngleParams& params, Parameter<uint32_t>& angle, int32_t degrees) {
  // The cast wraps a negative angle: -1 becomes 4294967295 and is clamped to 30. That ceiling also
  // keeps the physical angle from exceeding any nominal one, as speaker_virtualizer_pair requires.
  const uint32_t clamped =
      std::clamp(static_cast<uint32_t>(degrees), kMinSpeakerDegrees, kMaxSpeakerDegrees);
  return mark_dirty(params.dirty, angle.set(clamped));
}

}  // namespace

bool speaker_angles_set_front(SpeakerAngleParams& params, int32_t degrees) {
  return set_angle(params, params.front, degrees);
}

bool speaker_angles_set_surround(SpeakerAngleParams& params, int32_t degrees) {
  return set_angle(params, params.surround, degrees);
}

bool speaker_angles_set_height(SpeakerAngleParams& params, int32_t degrees) {
  return set_angle(params, params.height, degrees);
}

void speaker_angles_commit(SpeakerAngleParams& params) {
  if (!params.dirty) return;
  for (const PairRole& role : kPairRoles) (params.*role.angle).commit();
  params.dirty = false;
}

struct SpeakerVirtualizer {
  std::array<SpeakerVirtualizerState, kPairRoles.size()> pairs;
};

size_t speaker_virtualizer_query_mem() { return Arena::size_of<SpeakerVirtualizer>(); }

SpeakerVirtualizer* speaker_virtualizer_create(void* memory) {
  return Arena::place_record<SpeakerVirtualizer>(memory);
}

void speaker_virtualizer_reset(SpeakerVirtualizer& virtualizer) {
  for (SpeakerVirtualizerState& pair : virtualizer.pairs) {
    speaker_virtualizer_state_clear(pair);
    // Clearing the powers alone would keep the old tables, which are checked against the angle and
    // not the rate.
    pair.built_for_degrees = kNoTablesBuilt;
  }
}

void speaker_virtualizer_process(SpeakerVirtualizer& virtualizer, const RateConfig& rate,
                                 const SpeakerAngleParams& angles, float steering,
                                 const FrameBuffer& frame) {
  const uint32_t pairs = frame.channels == kChannelsWithHeights ? 3 : 2;
  for (uint32_t p = 0; p < pairs; ++p) {
    const PairRole& role = kPairRoles[p];
    const SpeakerAngles degrees = {.heard = role.nominal_degrees,
                                   .physical = (angles.*role.angle).committed};
    speaker_virtualizer_pair(virtualizer.pairs[p], rate, degrees, steering, frame,
                             role.left_channel);
  }
}

}  // namespace qel
