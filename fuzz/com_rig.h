// What the fuzzers that go through the COM object share.
#pragma once

#include <optional>

#include "fuzz/sound.h"
#include "platform/linux/stand_in.h"
#include "tools/audio_engine/endpoint.h"
#include "tools/audio_engine/stream.h"

namespace qel::fuzz {

// Watches the system for the length of a scope: the radar's texts must be well formed, and all that
// is taken must be given back.
class SystemWatch {
 public:
  SystemWatch();
  ~SystemWatch();

 private:
  stand_in::Usage before_ = stand_in::usage();
  stand_in::Watch registry_;
  stand_in::Watch trace_;
};

audio_engine::StreamFormat draw_stream_format(Choices& choices);
audio_engine::Stream create_stream();

// Tells the object of a change on the caller's thread, which keeps a run repeatable.
void notify(const audio_engine::Stream& stream, const audio_engine::Endpoint& endpoint,
            const PROPERTYKEY& key);
// Whether a lock would now find the bypass on; nothing if it would leave it as it is.
std::optional<bool> stored_bypass(const audio_engine::Endpoint& endpoint);
// The GUIDs are freed again.
HRESULT ask_for_effects(const audio_engine::Stream& stream, HANDLE event);

// Plays one period of a stream that has been locked, and checks its frame count and flags.
void play_period(audio_engine::Stream& stream, Sound& sound, uint32_t frames,
                 APO_BUFFER_FLAGS flags);

}  // namespace qel::fuzz
