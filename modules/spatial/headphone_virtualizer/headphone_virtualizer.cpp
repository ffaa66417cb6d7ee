/*
 * Renders each slot to two ears in place. The centre and LFE start the ear signals and the mono
 * send, each speaker pair adds to them, and the room then adds its echoes before the ears replace
 * the left and right channels. The ears and the send are rebuilt for every slot; only the room
 * carries sound from one slot or block to the next.
 */
#include "modules/spatial/headphone_virtualizer/headphone_virtualizer.h"

#include <array>

#include "blocks/arena.h"
#include "blocks/constant_math.h"
#include "modules/spatial/headphone_virtualizer/room.h"

namespace qel {
namespace {

constexpr float kCentreSend = 0.63095737f;  // -4 dB: speech stays clearer than the rest.
constexpr float kLfeGain = kSqrtHalf;       // Half of its power for each ear.

// Matched by position with the tables in `config.pairs`. With 8 channels the third pair is read
// from kLeftBack, whether its table is for back or height speakers. The right channel of a pair
// directly follows the left.
constexpr std::array<uint32_t, kMaxSpeakerPairs> kLeftChannels = {kLeft, kLeftSurround, kLeftBack,
                                                                  kLeftHeight};

// Starts the ears and the room's send with the two channels that have no side.
void start_with_centre(const PerBin<float>& filter, const Complex* centre, const Complex* lfe,
                       EarSlots& ears, SplitSlot& send) {
  for (uint32_t g = 0, bin = 0; g < kBinGroups; ++g, bin += kLanes) {
    const Complex4 c = load4(centre + bin);
    // The room gets the centre unfiltered and no LFE at all.
    send[g] = kCentreSend * c;
    // Assigns instead of adding, which clears the last slot's sound, so this has to run before any
    // add_pair.
    ears.left[g] = ears.right[g] = kLfeGain * load4(lfe + bin) + Vec4::load(&filter[bin]) * c;
  }
}

void add_pair(const HeadphonePairTable& table, const Complex* left, const Complex* right,
              EarSlots& ears, SplitSlot& send) {
  for (uint32_t g = 0, bin = 0; g < kBinGroups; ++g, bin += kLanes) {
    const Complex4 l = load4(left + bin);
    const Complex4 r = load4(right + bin);
    const Complex4 mid = load4(table[g].sum.data()) * (l + r);
    const Complex4 side = load4(table[g].difference.data()) * (l - r);
    send[g] += l + r;
    // With only the left channel sounding, the left ear gets (sum + difference) * l and the right
    // ear (sum - difference) * l. Two filters thus do the work of four.
    ears.left[g] += mid + side;
    ears.right[g] += mid - side;
  }
}

// The early part of one slot, and the mono mix that goes into the room.
void headphone_virtualizer_downmix(const HeadphoneVirtualizerConfig& config,
                                   const FrameBuffer& frame, uint32_t slot, EarSlots& ears,
                                   SplitSlot& send) {
  start_with_centre(*config.centre, frame.slot(kCentre, slot), frame.slot(kLfe, slot), ears, send);
  // Centre and LFE belong to no pair: 6, 8 and 10 channels give 2, 3 and 4 pairs.
  const uint32_t pairs = (frame.channels - 1) / 2;
  for (uint32_t p = 0; p < pairs; ++p) {
    const uint32_t left = kLeftChannels[p];
    add_pair(*config.pairs[p], frame.slot(left, slot), frame.slot(left + 1, slot), ears, send);
  }
}

void interleave(const SplitSlot& ear, Complex* bins) {
  for (uint32_t g = 0; g < kBinGroups; ++g) store4(bins + g * kLanes, ear[g]);
}

}  // namespace

struct HeadphoneVirtualizer {
  HeadphoneRoom room;
};

size_t headphone_virtualizer_query_mem() { return Arena::size_of<HeadphoneVirtualizer>(); }

HeadphoneVirtualizer* headphone_virtualizer_create(void* memory) {
  return Arena::place_record<HeadphoneVirtualizer>(memory);
}

void headphone_virtualizer_process(HeadphoneVirtualizer& virtualizer,
                                   const HeadphoneVirtualizerConfig& config, FrameBuffer& frame) {
  EarSlots ears;
  SplitSlot send;
  for (uint32_t slot = 0; slot < frame.slots; ++slot) {
    headphone_virtualizer_downmix(config, frame, slot, ears, send);
    headphone_virtualizer_slot(virtualizer.room, *config.room, send, ears);
    // Overwrites two input channels, so the downmix must already have read this slot.
    interleave(ears.left, frame.slot(kLeft, slot));
    interleave(ears.right, frame.slot(kRight, slot));
  }
  // Set only after the loop, as the downmix counts its pairs from `channels` in every slot.
  frame.channels = 2;
}

}  // namespace qel
