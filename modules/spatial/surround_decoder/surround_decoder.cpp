/*
 * Owns the decoder's state and runs a block through it. All sources are copied out of the frame
 * first. Then each pair in turn is analysed, synthesised in scratch that the pairs share, and
 * stored back at the configuration's gain. A mask of the channels that already hold sound decides
 * whether a store replaces or adds.
 */
#include "modules/spatial/surround_decoder/surround_decoder.h"

#include "blocks/arena.h"
#include "modules/spatial/surround_decoder/pair_synthesis.h"

namespace qel {

// The state belongs to a position in the configuration's list of pairs, not to a channel, so it
// does not carry over to another configuration.
struct DecoderPairUnit {
  PerBand<BandState> bands;
  Decorrelator decorrelator;
};

struct SurroundDecoder {
  std::array<DecoderPairUnit, kMaxUpmixPairs> units;
  bool was_virtualized;
};

namespace {

struct Scratch {
  std::array<SlotLanesPair, kMaxUpmixPairs> sources;
  DecoderPairWork work;
  PairSignals signals;
};

// Copies all sources first, since a pair may write into those of a later one. Returns the mask of
// the input channels that are no pair's source: they keep their sound.
uint32_t take_sources(const FrameBuffer& frame, const UpmixConfig& config, Scratch& scratch) {
  // Starts with a bit for each input. With six inputs and the fronts and sides as sources,
  // 0b111111 becomes 0b001100: the centre and the LFE are kept.
  uint32_t kept = channel_bit(config.input_channels) - 1;
  for (uint32_t p = 0; p < config.pair_count; ++p) {
    for (uint32_t side = 0; side < 2; ++side) {
      const uint32_t channel = config.pairs()[p].source_a + side;
      slot_lanes_load(scratch.sources[p][side], frame, channel);
      kept &= ~channel_bit(channel);
    }
  }
  return kept;
}

// `sounding` is the mask of the channels that hold output already.
void put_unit_channels(const FrameBuffer& frame, const UpmixPair& pair, const PairSignals& signals,
                       float gain, uint32_t& sounding) {
  for (uint32_t c = 0; c < pair.tuning->channels; ++c) {
    const uint32_t channel = pair.channel_map[c];
    // A source channel counts as empty until a pair writes it, so its old sound is replaced. When
    // two pairs feed the same heights, the first replaces and the second adds.
    if ((sounding & channel_bit(channel)) != 0) {
      slot_lanes_store<LaneStore::kAdd>(frame, channel, signals.channels[c], gain);
    } else {
      slot_lanes_store<LaneStore::kReplace>(frame, channel, signals.channels[c], gain);
    }
    sounding |= channel_bit(channel);
  }
}

// Serves both the query and the processing, so the size measured matches what is carved.
Scratch* carve_scratch(Arena& arena) { return arena.scratch<Scratch>(1, kSimdAlign); }

}  // namespace

size_t surround_decoder_query_mem() { return Arena::size_of<SurroundDecoder>(); }

size_t surround_decoder_query_scratch() { return Arena::measure(carve_scratch); }

SurroundDecoder* surround_decoder_create(void* memory) {
  return Arena::place_record<SurroundDecoder>(memory);
}

void surround_decoder_reset(SurroundDecoder& decoder) {
  for (DecoderPairUnit& unit : decoder.units) {
    unit.bands.fill({});
    for (auto& history : unit.decorrelator.history) history.fill({0.0f, 0.0f});
  }
}

void surround_decoder_process(SurroundDecoder& decoder, FrameBuffer& frame,
                              const UpmixConfig* config, const BandLayout& layout,
                              const DecoderRateTuning& rate_tuning, bool virtualized,
                              void* scratch) {
  if (config == nullptr) return;
  // The switch changes the residual sets, and with them perhaps the number of sources; the
  // decorrelator's history does not advance while it is unused.
  if (virtualized != decoder.was_virtualized) surround_decoder_reset(decoder);
  decoder.was_virtualized = virtualized;

  Scratch& room = *Arena::place(scratch, carve_scratch);
  uint32_t sounding = take_sources(frame, *config, room);
  for (uint32_t p = 0; p < config->pair_count; ++p) {
    const UpmixPair& pair = config->pairs()[p];
    const UpmixTuning& tuning = *pair.tuning;
    const ResidualSet& residuals =
        virtualized ? tuning.residuals->for_virtualizer : tuning.residuals->for_speakers;
    DecoderPairUnit& unit = decoder.units[p];
    surround_decoder_pair_process(unit.bands, room.sources[p], tuning, residuals, layout,
                                  rate_tuning, room.work);
    const PairPlan plan = {tuning, residuals, layout, room.work, tuning.has_centre && !virtualized};
    surround_decoder_pair_setup(unit.decorrelator, plan, room.sources[p], room.signals);
    put_unit_channels(frame, pair, room.signals, config->gain, sounding);
  }
  frame.channels = config->output_channels;
}

}  // namespace qel
