// The filters that make a pair of speakers sound as if it stood elsewhere, from a spherical model
// of the head.
#pragma once

#include <array>
#include <cstdint>

#include "blocks/complex.h"
#include "engine/core/frame.h"

namespace qel {

// Degrees off centre, each 1..90.
struct SpeakerAngles {
  uint32_t heard;
  uint32_t physical;
};

// Per bin the matrix [[same, cross], [cross, same]], with |same|^2 + |cross|^2 = 1. Both are 0 in
// the padding.
struct SpeakerVirtualizerTable {
  struct Group {
    Complex4 same;
    Complex4 cross;
  };
  std::array<Group, kPaddedBins / kLanes> groups;
};

// The inverse of the ears' matrix for the physical angle, times that for the heard angle. Equal
// angles give the identity.
void speaker_virtualizer_table_build(SpeakerVirtualizerTable& table, uint32_t processing_rate,
                                     SpeakerAngles degrees);

}  // namespace qel
